// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QToolButton;

namespace kelvaro::ui {

// A vertical pair of arrows attached to an edit (its associate). A press of an arrow, or of the
// Up or Down key while the focus is in the edit, first runs OnChanging; if that allows the
// change, the position steps by Increment, stops at Min and Max, and is written into the edit as
// plain integer text (which runs the edit's OnChange when the text differs). The edit itself
// accepts any typed text; a step starts from the edit's number when it holds a plain integer.
class UpDown : public QWidget {
public:
    UpDown(QWidget* parent, QLineEdit* associate, int min, int max, int increment, int position);

    int Position() const { return position_; }
    QLineEdit* Associate() const { return associate_; }

    // Runs before a step; clearing the flag cancels it.
    std::function<void(bool& allowChange)> OnChanging;
    // Runs the two parts of a step, OnChanging and the step itself, one after the other; the
    // window may hold the second back until what the first started has ended.
    std::function<void(std::vector<std::function<void()>> parts)> RunInTurn;

    // Names the arrows "<caption> up" and "<caption> down" for a screen reader, each described by
    // the up-down's hint.
    void NameArrows(const QString& caption);

    QToolButton* UpArrow() const { return up_; }
    QToolButton* DownArrow() const { return down_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int direction);

    QLineEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    int min_;
    int max_;
    int increment_;
    int position_;
};

} // namespace kelvaro::ui
