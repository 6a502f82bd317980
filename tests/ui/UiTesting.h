#pragma once

#include "toolkit/FileDialog.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <optional>
#include <ostream>
#include <vector>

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
