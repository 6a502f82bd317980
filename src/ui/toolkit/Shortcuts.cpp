// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace kelvaro::ui {

// Two event filters steer keys by returning true, which ends an event's way. MenuShortcuts sits on
// the application and sees an event before its receiver does; it stops the override of the
// sequences that Assign has collected. DefaultButton sits on one window and sees the key presses
// that a focused child has left unhandled.
MenuShortcuts::MenuShortcuts(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

void MenuShortcuts::Assign(QAction* action, const QKeySequence& sequence) {
    action->setShortcut(sequence);
    action->setShortcutContext(Qt::ApplicationShortcut);
    sequences_.insert(sequence);
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Left unaccepted, the override lets the shortcut map fire the menu's action.
        if (sequences_.contains(QKeySequence(key->keyCombination()))) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The window owns this filter as its parent; the button is only pointed to and has to live as long
// as keys can arrive.
DefaultButton::DefaultButton(QWidget* window, QPushButton* button)
    : QObject(window), button_(button) {
    window->installEventFilter(this);
}

bool DefaultButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Null when the focus is on something other than a push button, such as an edit; the
            // default button is then the target.
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            QPushButton* target = focused != nullptr ? focused : button_;
            if (target->isEnabled()) {
                target->click();
            }
            // The key is used up even when the target is disabled, so nothing further handles it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvaro::ui
