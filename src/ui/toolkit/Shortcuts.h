// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QSet>

class QAction;
class QPushButton;

namespace kelvaro::ui {

// Makes the menu's shortcuts act before the focused control sees the key: an edit otherwise
// claims Ctrl+X, Ctrl+C or Delete for itself. Only the registered key sequences are taken from
// the controls; every other key reaches them as usual. Installed on the application.
class MenuShortcuts : public QObject {
public:
    explicit MenuShortcuts(QObject* parent);

    // Gives the action its shortcut, active in every window of the program.
    void Assign(QAction* action, const QKeySequence& sequence);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QKeySequence> sequences_;
};

// Enter or Return in a window presses its default button, unless the focus is on another push
// button, which Enter presses instead. Installed on the window.
class DefaultButton : public QObject {
public:
    DefaultButton(QWidget* window, QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button_;
};

} // namespace kelvaro::ui
