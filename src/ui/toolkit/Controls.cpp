// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Controls.h"

#include "ui/toolkit/Dispatch.h"

#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <limits>

namespace kelvaro::ui {
namespace {

// Ties Qt's signals and events to the handlers stored in the controls' std::function members. They
// pass through Run, which skips an empty handler and gives a set one to Dispatch. The member is
// read when the event comes, so a handler may be assigned after construction. Where a Qt signal
// also reports changes from code, the page control tells them apart by a flag; the combo box
// listens to a signal that only the user's choice sends.
void Run(const std::function<void()>& handler) {
    if (handler) {
        Dispatch(handler);
    }
}

} // namespace

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
    // A text from a memory slot or a script is kept whole, however long; Qt's edit would cut it
    // at 32767 characters without a word.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this] { Run(OnChange); });
}

void Edit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // The edit holds the mouse from press to release, so a release outside it arrives here too; a
    // press dragged out of the edit is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Run(OnClick);
    }
}

void Edit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the focus is no move to another control of this window.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        Run(OnExit);
    }
}

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    connect(this, &QPushButton::clicked, this, [this] { Run(OnClick); });
}

void Button::SetPopupMenu(QMenu* menu) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so deleting it ends the connection. The position comes
    // in the button's coordinates, while popup takes global ones.
    connect(this, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& position) { menu->popup(mapToGlobal(position)); });
}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::toggled, this, [this] { Run(OnClick); });
}

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, [this] { Run(OnChange); });
}

class PageControl::TabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    int height_ = 0;

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        // Zero means that no height was set and keeps the style's own.
        if (height_ > 0) {
            size.setHeight(height_);
        }
        return size;
    }
};

PageControl::PageControl(QWidget* parent) : QTabWidget(parent), tabBar_(new TabBar(this)) {
    // Qt wants the tab bar replaced before the first page is added, hence here in the constructor.
    setTabBar(tabBar_);
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!changingFromCode_) {
            Run(OnChange);
        }
    });
}

void PageControl::SetTabHeight(int pixels) {
    tabBar_->height_ = pixels;
    tabBar_->updateGeometry();
}

void PageControl::SetActivePage(int index) {
    // currentChanged is sent inside setCurrentIndex, so the flag has to stand around the call.
    changingFromCode_ = true;
    setCurrentIndex(index);
    changingFromCode_ = false;
}

} // namespace kelvaro::ui
