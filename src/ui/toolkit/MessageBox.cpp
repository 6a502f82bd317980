// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/MessageBox.h"

#include "ui/toolkit/Dispatch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <algorithm>

namespace kelvaro::ui {
namespace {

QString& Title() {
    static QString title;
    return title;
}

// A title bar holds the window's icon and its iconify, maximize and close buttons, each a
// square about the height of the caption's line with a few pixels of padding around it
// (openbox's default theme draws the four in about 75 pixels beside a line of 16 pixels, where
// this allows 4 x (16 + 6) = 88).
constexpr int kFrameButtons = 4;
constexpr int kButtonPaddingPixels = 6;
// The frame's edges and the padding at both ends of the title bar (openbox: 2 x (1 + 4)).
constexpr int kTitleMarginPixels = 16;

} // namespace

void SetApplicationTitle(const QString& title) {
    Title() = title;
}

QString ApplicationTitle() {
    return Title();
}

void ShowMessage(const QString& text) {
    CaptionedMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok,
                            QApplication::activeWindow());
    QueuedEvents queued;
    box.exec();
}

int CaptionedMessageBox::CaptionWidth(const QString& caption) {
    // The window system's title font, in bold as most window managers draw their titles; where
    // the platform names no title font this is its system font, wider than the windows' own.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) +
           kFrameButtons * (metrics.height() + kButtonPaddingPixels) + kTitleMarginPixels;
}

bool CaptionedMessageBox::event(QEvent* event) {
    // Qt fixes the box's size itself when it is shown, at a layout request and when its text
    // changes, to the layout's minimum width or its own allowance for the caption. The layout is
    // made at least as wide as the caption needs before Qt sizes the box, so that Qt asks the
    // window system for the whole width at once. A box widened after Qt had sized it would send
    // a second size, and a window manager that reads it before the new size hints keeps the
    // narrow one.
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::WindowTitleChange) {
        ReserveCaptionWidth();
    }
    return QMessageBox::event(event);
}

void CaptionedMessageBox::ReserveCaptionWidth() {
    auto* buttons = findChild<QDialogButtonBox*>();
    if (buttons == nullptr || layout() == nullptr) {
        return;
    }
    int needed = CaptionWidth(windowTitle());
    if (const QScreen* shown = screen(); shown != nullptr) {
        needed = std::min(needed, shown->availableGeometry().width());
    }
    // The button row spans every column of the box's layout, so its minimum width less the
    // margins around it is the layout's.
    const QMargins around = layout()->contentsMargins() + contentsMargins();
    buttons->setMinimumWidth(std::max(0, needed - around.left() - around.right()));
}

} // namespace kelvaro::ui
