// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace kelvaro::ui {
namespace {

// Turns layout pixels into screen pixels and fonts. The constructor reads the primary screen's
// density once, so at 96 dpi the factor stays 0.8; positions and sizes go through Scaled, while
// fonts are given in points and leave the scaling to Qt. PrepareScreenScaling comes first, then
// the application object, then a Layout.
constexpr double kLayoutDpi = 120.0;
constexpr double kPointsPerInch = 72.0;

} // namespace

void Layout::PrepareScreenScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

Layout::Layout() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    factor_ = screen != nullptr ? screen->logicalDotsPerInch() / kLayoutDpi : 1.0;
}

QFont Layout::Font(int layoutPixels) const {
    QFont font(QString::fromLatin1(kFontFamily));
    // Points follow the screen's density: at 120 dpi they give the layout's pixels exactly.
    font.setPointSizeF(layoutPixels * kPointsPerInch / kLayoutDpi);
    font.setStretch(kFontStretch);
    return font;
}

int Layout::Scaled(int layoutPixels) const {
    // Rounds to the nearest pixel: 7 at a factor of 0.8 is 5.6 and gives 6.
    return static_cast<int>(std::lround(layoutPixels * factor_));
}

QRect Layout::Rect(int left, int top, int width, int height) const {
    // Position and size are rounded apart, so edges can differ by a pixel: at 0.8, left 3 and
    // width 3 end at 2 + 2 = 4, while Scaled(6) is 5.
    return QRect(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
}

void Layout::Place(QWidget* widget, int left, int top, int width, int height) const {
    widget->setGeometry(Rect(left, top, width, height));
}

void Layout::PlaceAutoSized(QWidget* label, int left, int top) const {
    label->move(Scaled(left), Scaled(top));
    // The size follows the label's present text and font, so both have to be set before this call.
    label->adjustSize();
}

} // namespace kelvaro::ui
