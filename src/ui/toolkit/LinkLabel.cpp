/*
 * Runs OnClick through Dispatch when the left button is released inside the label; a release
 * outside it or an empty handler does nothing.
 */
#include "ui/toolkit/LinkLabel.h"

#include "ui/toolkit/Dispatch.h"

#include <QMouseEvent>

namespace kelvaro::ui {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick) {
        Dispatch(OnClick);
    }
}

} // namespace kelvaro::ui
