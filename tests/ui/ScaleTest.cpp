// SPDX-License-Identifier: GPL-3.0-or-later
// The windows at the densities desktops use, set by QT_FONT_DPI (the screen's logical density;
// an X server's own -dpi does not reach Qt): every size and position is the layout's at 120 dpi
// times the density over 120, in the screen's device pixels.
#include "UiTesting.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/toolkit/TrackBar.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <gtest/gtest.h>

namespace kelvaro::ui {
namespace {

class ScaleTest : public testing::MainWindowTest {};

TEST_F(ScaleTest, WindowsAndControlsHaveTheLayoutsPixelsScaledByTheScreensDensity) {
    const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
    ASSERT_GT(dpi, 0) << "run with QT_FONT_DPI set";
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen->devicePixelRatio(); // device pixels per Qt pixel, a whole number
    EXPECT_EQ(screen->logicalDotsPerInch() * ratio, dpi);
    EXPECT_EQ(ratio, std::round(ratio));

    struct Row {
        const char* what;
        QRect actual; // in Qt's pixels
        QRect layout; // in the layout's pixels at 120 dpi
    };
    const Row rows[] = {
        {"main window's client area", {{}, window->centralWidget()->size()}, {0, 0, 356, 241}},
        {"About", {{}, AboutBox->size()}, {0, 0, 238, 268}},
        {"slider window", {{}, FreqPopup->size()}, {0, 0, 985, 55}},
        {"script window", {{}, ScriptPopup->size()}, {0, 0, 208, 66}},
        {"ON", window->OnButton->geometry(), {260, 167, 74, 26}},
        {"Amplitude", window->Amplitude->geometry(), {20, 167, 60, 24}},
        {"Frequency:", {window->Label3->pos(), QSize()}, {18, 10, 0, 0}},
        {"About's OK", AboutBox->OKButton->geometry(), {74, 230, 92, 30}},
        {"Next", ScriptPopup->Button2->geometry(), {114, 9, 76, 24}},
        {"slider", FreqPopup->FreqSlider->geometry(), {-10, 0, 985, 41}},
    };
    // Each layout pixel is rounded once, to the nearest Qt pixel.
    const double tolerance = ratio / 2;
    const double scale = dpi / 120.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NEAR(row.actual.x() * ratio, row.layout.x() * scale, tolerance);
        EXPECT_NEAR(row.actual.y() * ratio, row.layout.y() * scale, tolerance);
        if (!row.layout.isEmpty()) {
            EXPECT_NEAR(row.actual.width() * ratio, row.layout.width() * scale, tolerance);
            EXPECT_NEAR(row.actual.height() * ratio, row.layout.height() * scale, tolerance);
        }
    }
    // The window font's character height scales with the rest.
    EXPECT_NEAR(QFontInfo(window->font()).pixelSize() * ratio, 14 * scale, ratio);
}

} // namespace
} // namespace kelvaro::ui
