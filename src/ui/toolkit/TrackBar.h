// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSlider>
#include <QString>
#include <functional>
#include <optional>

namespace kelvaro::ui {

// A horizontal track bar. OnChange runs on every movement by the user (a drag, a click in the
// channel, the arrow keys, Page Up, Page Down, Home, End) and when a drag ends, also on the
// position it already had. Setting the position from code runs nothing.
class TrackBar : public QSlider {
public:
    // What a screen reader reads as the bar's value: the quantity at each position, in its unit
    // (a whole number at every position), and the position nearest a quantity.
    struct ReadOut {
        std::function<double(int position)> valueAt;
        std::function<int(double value)> positionOf;
        QString unit;
    };

    TrackBar(QWidget* parent, int min, int max, int position);

    // Moves the thumb without running OnChange; the bar keeps the position within Min and Max.
    void SetPosition(int position);

    // Without a read-out, a screen reader reads the position.
    void SetReadOut(ReadOut readOut) { readOut_ = std::move(readOut); }
    const std::optional<ReadOut>& GetReadOut() const { return readOut_; }

    std::function<void()> OnChange;

private:
    bool changingFromCode_ = false;
    std::optional<ReadOut> readOut_;
};

} // namespace kelvaro::ui
