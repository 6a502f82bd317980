// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

class QMenu;

namespace kelvaro::ui {

// The controls of the windows, with the events their handlers count on. Each event runs its
// handler through Dispatch, so an error in it is shown and the program goes on.

// An edit. OnChange runs on every change of the text: typing, and a write from code that gives
// a different text (inside the write; writing the text it holds runs nothing). OnClick runs when
// the mouse is clicked into it. OnExit runs when the focus moves from it to another control,
// before anything the other control does on the same click.
class Edit : public QLineEdit {
public:
    explicit Edit(QWidget* parent);

    std::function<void()> OnChange;
    std::function<void()> OnClick;
    std::function<void()> OnExit;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A push button; OnClick runs on a click, Space, or Enter when it is the window's default
// button (see DefaultButton). With a pop-up menu, a right click opens that menu.
class Button : public QPushButton {
public:
    Button(const QString& caption, QWidget* parent);

    void SetPopupMenu(QMenu* menu);

    std::function<void()> OnClick;
};

// A check box; OnClick runs whenever its state changes, also when code changes it.
class CheckBox : public QCheckBox {
public:
    CheckBox(const QString& caption, QWidget* parent);

    std::function<void()> OnClick;
};

// A drop-down list; OnChange runs only for the user's choice, never for a selection from code.
class ComboBox : public QComboBox {
public:
    explicit ComboBox(QWidget* parent);

    std::function<void()> OnChange;
};

// A page control; OnChange runs only when the user switches to another page.
class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent);

    // Brings a page to the front without running OnChange.
    void SetActivePage(int index);
    // The height of the tab strip, which decides where the pages' client areas begin.
    void SetTabHeight(int pixels);

    std::function<void()> OnChange;

private:
    class TabBar;

    TabBar* tabBar_;
    bool changingFromCode_ = false;
};

} // namespace kelvaro::ui
