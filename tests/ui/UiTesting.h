// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/toolkit/FileDialog.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace kelvaro::ui {
class Application;
class TGenerator;
} // namespace kelvaro::ui

namespace kelvaro::ui::testing {

// A message box as the user saw it.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
};

// Answers every modal message box that opens while it lives, with its first button, and keeps
// what each showed.
class BoxAnswerer {
public:
    BoxAnswerer();
    const std::vector<SeenBox>& Boxes() const { return boxes_; }

private:
    QTimer timer_;
    std::vector<SeenBox> boxes_;
    QPointer<QWidget> lastSeen_; // the box open at the last turn
};

// Notes whether the main window was shown at any moment while it lives.
class MainWindowWatch {
public:
    MainWindowWatch();
    bool SeenShown() const { return seenShown_; }

private:
    QTimer timer_;
    bool seenShown_ = false;
};

// File dialogs answered from a queue of names and cancels; keeps the dialogs it was shown.
class ScriptedFileDialogs : public FileDialogRunner {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;

    void Answer(const QString& name) { answers_.push_back(name); }
    void Cancel() { answers_.push_back(QString()); }
    const std::vector<FileDialog>& Shown() const { return shown_; }

    std::optional<QString> Run(const FileDialog& dialog) override;

private:
    std::deque<QString> answers_; // a null name cancels
    std::vector<FileDialog> shown_;
};

// Processes events until the condition holds or the time runs out; returns the condition.
template <class Condition>
bool WaitFor(Condition condition, int timeoutMs = 5000);

// The fixture of the window tests: the four windows created as the program creates them, the
// main window shown and active, and a temporary folder for the files a case reads and writes. A
// tone still playing at the end of a case is stopped.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The two steps of SetUp, for the cases that look at the windows before they are shown.
    void CreateWindows();
    void ShowMainWindow();

    QString PathOf(const char* name) const;
    static QByteArray Read(const QString& path); // "(missing)" when it cannot be read
    static void Write(const QString& path, const QByteArray& bytes);

    QTemporaryDir folder;
    std::unique_ptr<Application> application;
    TGenerator* window = nullptr;
};

// The window on the null device, which records in the folder what it played.
class RecordedWindowTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString RecordPath() const;
    QByteArray Played() const; // empty when nothing was played
};

// The window with every message box answered and the file dialogs scripted.
class MainWindowTest : public WindowTest {
protected:
    BoxAnswerer answerer;
    ScriptedFileDialogs dialogs;
};

} // namespace kelvaro::ui::testing

// Readable QStrings in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <class Condition>
bool kelvaro::ui::testing::WaitFor(Condition condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
