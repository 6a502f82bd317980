#pragma once

#include <QSlider>
#include <functional>

namespace kelvaro::ui {

// A horizontal track bar. OnChange runs on every movement by the user (a drag, a click in the
// channel, the arrow keys, Page Up, Page Down, Home, End) and when a drag ends, also on the
// position it already had. Setting the position from code runs nothing.
class TrackBar : public QSlider {
public:
    TrackBar(QWidget* parent, int min, int max, int position);

    // Moves the thumb without running OnChange; the bar keeps the position within Min and Max.
    void SetPosition(int position);

    std::function<void()> OnChange;

private:
    bool changingFromCode_ = false;
};

} // namespace kelvaro::ui
