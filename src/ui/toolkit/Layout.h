#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace kelvaro::ui {

// Positions, sizes and font heights of the windows are pixels of a layout made at 120 pixels per
// inch, at which the window font's text height is 16 pixels. On another screen the font is
// scaled by the ratio of the densities, then every position and size by the ratio of the
// font's new text height to its height in the layout.
class Layout {
public:
    // The face that stands in for the layout's font: the metrics of Liberation Sans, narrowed to
    // the widths of the bitmap face the layout was drawn with, so that captions fit their boxes.
    static constexpr const char* kFontFamily = "Liberation Sans";
    static constexpr int kFontStretch = 90;
    static constexpr int kWindowFontPixels = 14;

    Layout();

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
