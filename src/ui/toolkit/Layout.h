// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace kelvaro::ui {

// Positions, sizes and font heights of the windows are pixels of a layout made at 120 pixels per
// inch. On another screen every position, size and font height is scaled by the ratio of the
// screen's logical density to 120, so that at 120 dpi the windows have the layout's pixels.
class Layout {
public:
    // The face that stands in for the layout's font: the metrics of Liberation Sans, narrowed to
    // the widths of the bitmap face the layout was drawn with, so that captions fit their boxes.
    static constexpr const char* kFontFamily = "Liberation Sans";
    static constexpr int kFontStretch = 90;
    static constexpr int kWindowFontPixels = 14;

    Layout();

    // Before the QApplication exists: Qt would otherwise turn 120 or 144 dpi into a device pixel
    // ratio of 1.25 or 1.5 and report 96 dpi, so that the windows' pixels were rounded twice;
    // it keeps whole ratios only, and the rest of the density is the logical one scaled here.
    static void PrepareScreenScaling();

    // A font of the given character height in layout pixels, scaled to the screen.
    QFont Font(int layoutPixels) const;
    int Scaled(int layoutPixels) const;
    QRect Rect(int left, int top, int width, int height) const;
    void Place(QWidget* widget, int left, int top, int width, int height) const;
    // Places a label at its left and top, sized to its caption.
    void PlaceAutoSized(QWidget* label, int left, int top) const;

    double Factor() const { return factor_; }

private:
    double factor_;
};

} // namespace kelvaro::ui
