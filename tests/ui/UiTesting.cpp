// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTesting.h"

#include "ui/Application.h"
#include "ui/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>

namespace kelvaro::ui::testing {

// Lets window tests run without a person at the screen. BoxAnswerer and MainWindowWatch work by
// polling from timers, so they act only while events are processed, including in the nested loop
// of an open modal box. ScriptedFileDialogs installs itself as the file dialog runner for its
// lifetime. The fixtures build on each other: WindowTest creates the windows and then shows the
// main one, and RecordedWindowTest wraps that in an environment variable naming the record file.
BoxAnswerer::BoxAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Each box stays open for one turn first, as for a reader: the other timers of a case
        // see it open.
        if (box == nullptr || box != lastSeen_) {
            lastSeen_ = box;
            return;
        }
        // Forgetting the box here gives one that opens again a full turn of its own before it is
        // answered.
        lastSeen_ = nullptr;
        SeenBox seen{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
        }
        // Kept before the click, since the click closes the box and lets the code that opened it
        // go on.
        boxes_.push_back(seen);
        box->buttons().first()->click();
    });
    timer_.start();
}

MainWindowWatch::MainWindowWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        seenShown_ = seenShown_ || (Generator != nullptr && Generator->isVisible());
    });
    timer_.start(5);
}

ScriptedFileDialogs::ScriptedFileDialogs() {
    SetFileDialogs(this);
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
    SetFileDialogs(nullptr);
}

// Each call uses up one queued answer, in order. An empty queue and a null name both cancel, while
// an empty but non-null name is returned as a name.
std::optional<QString> ScriptedFileDialogs::Run(const FileDialog& dialog) {
    shown_.push_back(dialog);
    if (answers_.empty()) {
        return std::nullopt;
    }
    const QString answer = answers_.front();
    answers_.pop_front();
    if (answer.isNull()) {
        return std::nullopt;
    }
    return answer;
}

void WindowTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    CreateWindows();
    ShowMainWindow();
}

void WindowTest::TearDown() {
    if (window != nullptr) { // nullptr when SetUp failed before the windows were made
        window->StopTone();
    }
}

void WindowTest::CreateWindows() {
    application = std::make_unique<Application>();
    application->CreateForms();
    window = Generator;
}

void WindowTest::ShowMainWindow() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

QString WindowTest::PathOf(const char* name) const {
    return folder.filePath(QString::fromLatin1(name));
}

QByteArray WindowTest::Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void WindowTest::Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void RecordedWindowTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    // Set before the base SetUp, so that the variable is already there when the windows are
    // created.
    qputenv("KELVARO_AUDIO_RECORD", RecordPath().toLocal8Bit());
    WindowTest::SetUp();
}

void RecordedWindowTest::TearDown() {
    // The base goes first, so a tone still playing is stopped while the variable is set.
    WindowTest::TearDown();
    qunsetenv("KELVARO_AUDIO_RECORD");
}

QString RecordedWindowTest::RecordPath() const {
    return PathOf("played.raw");
}

QByteArray RecordedWindowTest::Played() const {
    QFile record(RecordPath());
    return record.open(QIODevice::ReadOnly) ? record.readAll() : QByteArray();
}

} // namespace kelvaro::ui::testing
