// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/UpDown.h"

#include "ui/toolkit/Dispatch.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace kelvaro::ui {
namespace {

// Steps the number in an associated line edit, by two arrow buttons or by the Up and Down keys
// pressed in the edit. Both ways lead through Dispatch to Step, which takes over a typed number,
// lets OnChanging refuse, and then writes the new one. The asking and the writing are separate
// parts: RunInTurn receives them when it is set, otherwise they run at once in order.
QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // A click on an arrow leaves the focus where it is, so stepping does not count as leaving the
    // edit.
    button->setFocusPolicy(Qt::NoFocus);
    // An arrow held down sends clicked repeatedly and so keeps stepping.
    button->setAutoRepeat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

UpDown::UpDown(QWidget* parent, QLineEdit* associate, int min, int max, int increment, int position)
    : QWidget(parent), associate_(associate), up_(MakeArrow(this, Qt::UpArrow)),
      down_(MakeArrow(this, Qt::DownArrow)), min_(min), max_(max), increment_(increment),
      position_(position) {
    setCursor(Qt::PointingHandCursor);
    connect(up_, &QToolButton::clicked, this, [this] { Dispatch([this] { Step(+1); }); });
    connect(down_, &QToolButton::clicked, this, [this] { Dispatch([this] { Step(-1); }); });
    // The edit's keys come to eventFilter before the edit sees them.
    associate_->installEventFilter(this);
}

void UpDown::NameArrows(const QString& caption) {
    up_->setAccessibleName(caption + QStringLiteral(" up"));
    down_->setAccessibleName(caption + QStringLiteral(" down"));
    for (QToolButton* arrow : {up_, down_}) {
        // The tool tip is copied as it is now, so it has to be set before this call.
        arrow->setAccessibleDescription(toolTip());
    }
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int upperHalf = height() / 2;
    up_->setGeometry(0, 0, width(), upperHalf);
    // The lower arrow takes the odd pixel: a height of 21 is split into 10 and 11.
    down_->setGeometry(0, upperHalf, width(), height() - upperHalf);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Dispatch([this, key] { Step(key == Qt::Key_Up ? +1 : -1); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::Step(int direction) {
    // Nine digits at most keep toInt within an int. Any other text, such as "12a" or an empty one,
    // leaves position_ as it was, and the step starts from there.
    static const QRegularExpression plainInteger(QStringLiteral("^\\s*[-+]?\\d{1,9}\\s*$"));
    const QString text = associate_->text();
    if (plainInteger.match(text).hasMatch()) {
        // A typed number is brought into the range before the step: with 0 to 100 and an increment
        // of 5, "250" counts as 100 and a step down gives 95.
        position_ = std::clamp(text.trimmed().toInt(), min_, max_);
    }
    // Shared by both parts, so the answer given in the first reaches the second even if they run
    // after Step has returned.
    auto allowChange = std::make_shared<bool>(true);
    std::vector<std::function<void()>> parts = {
        [this, allowChange] {
            if (OnChanging) {
                OnChanging(*allowChange);
            }
        },
        [this, allowChange, direction] {
            if (*allowChange) {
                // position_ is read when this part runs, not when it is made, so it includes what
                // changed in between; at the end of the range the number stays.
                position_ = std::clamp(position_ + direction * increment_, min_, max_);
                associate_->setText(QString::number(position_));
            }
        }};
    if (RunInTurn) {
        RunInTurn(std::move(parts));
    } else {
        for (const auto& part : parts) {
            part();
        }
    }
}

} // namespace kelvaro::ui
