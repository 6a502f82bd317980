/*
 * Keeps the application title, empty until it is set, and shows modal boxes captioned with it.
 */
#include "ui/toolkit/MessageBox.h"

#include "ui/toolkit/Dispatch.h"

#include <QApplication>
#include <QMessageBox>

namespace kelvaro::ui {
namespace {

QString& Title() {
    static QString title;
    return title;
}

} // namespace

void SetApplicationTitle(const QString& title) {
    Title() = title;
}

QString ApplicationTitle() {
    return Title();
}

void ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The box runs its own event loop, so handlers started from it must count as outermost.
    QueuedEvents queued;
    box.exec();
}

} // namespace kelvaro::ui
