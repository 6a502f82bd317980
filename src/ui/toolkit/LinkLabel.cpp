// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/LinkLabel.h"

#include "ui/toolkit/Dispatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace kelvaro::ui {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // The text is set once this is a LinkLabel: a screen reader's interface, made at the first
    // accessibility event, is then that of a link (Accessibility.h).
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::Press() {
    if (OnClick) {
        Dispatch(OnClick);
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Press();
    }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Press();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QStylePainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = contentsRect();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

} // namespace kelvaro::ui
