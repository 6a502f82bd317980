#include "UiTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace kelvaro::ui::testing {

BoxAnswerer::BoxAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        SeenBox seen{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
        }
        boxes_.push_back(seen);
        box->buttons().first()->click();
    });
    timer_.start();
}

ScriptedFileDialogs::ScriptedFileDialogs() {
    SetFileDialogs(this);
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
    SetFileDialogs(nullptr);
}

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

} // namespace kelvaro::ui::testing
