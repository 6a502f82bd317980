// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <functional>

namespace kelvaro::ui {

// A label that runs OnClick when it is clicked, or pressed from the keyboard: Tab reaches it, a
// focus frame shows it has the keys, and Space or Enter presses it (a screen reader's press
// action too, see Accessibility.h).
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent);
    std::function<void()> OnClick;

    void Press();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kelvaro::ui
