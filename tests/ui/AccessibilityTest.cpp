// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader reads of the windows: the interfaces that Qt's accessibility bridge hands
// on to the desktop's accessibility bus (tests/e2e/screen-reader-names.sh reads them there).
#include "ui/toolkit/Accessibility.h"

#include "UiTesting.h"
#include "signal/numeric/FrequencyScale.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/toolkit/TrackBar.h"
#include "ui/toolkit/UpDown.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace kelvaro::ui {
namespace {

// Qt keeps the returned interface in its own cache and owns it, so callers must not delete it. The
// result is null for an object that has no interface, and it is not checked here.
QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString NameOf(QObject* object) {
    return Of(object)->text(QAccessible::Name);
}

class AccessibilityTest : public testing::WindowTest {};

// Every button, arrow, edit, list, slider and link that the windows show.
TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasAName) {
    // Two rules widen or narrow the search: findChildren goes down through all levels of a window,
    // and a label counts as a control only when it can take the focus, as the link in the about
    // box does.
    for (QWidget* shown :
         std::initializer_list<QWidget*>{window, AboutBox, FreqPopup, ScriptPopup}) {
        for (QWidget* control : shown->findChildren<QWidget*>()) {
            const bool isControl =
                qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSlider*>(control) ||
                (qobject_cast<QLabel*>(control) && control->focusPolicy() != Qt::NoFocus);
            // isHidden() tells whether the control itself was hidden, not whether it is on the
            // screen. Controls of a window that is not open, or of the page at the back, are
            // therefore still checked.
            if (isControl && !control->isHidden()) {
                EXPECT_FALSE(NameOf(control).isEmpty())
                    << control->metaObject()->className() << " in "
                    << shown->objectName().toStdString();
            }
        }
    }
}

// The edits and their arrows read their captions, as the window shows them less the colon, and
// each caption on either page labels its control.
TEST_F(AccessibilityTest, EditsArrowsAndListsReadTheirCaptions) {
    TGenerator& w = *window;
    // One edit, its arrow pair, the name they share and the captions that must point to the edit.
    // Amplitude and Duration have two captions each, so both labels must lead to the one edit.
    struct Spinner {
        Edit* edit;
        UpDown* upDown;
        const char* name;
        std::vector<QLabel*> captions;
    };
    const Spinner spinners[] = {{w.fEdit, w.UpDown2, "Frequency", {w.Label3}},
                                {w.fInit, w.UpDown3, "Initial Frequency", {w.Label5}},
                                {w.fFinal, w.UpDown4, "Final Frequency", {w.Label7}},
                                {w.Amplitude, w.UpDown1, "Amplitude", {w.Label2, w.Label13}},
                                {w.Duration, w.UpDown5, "Duration", {w.Label16, w.Label10}}};
    for (const auto& [edit, upDown, name, captions] : spinners) {
        const QString caption = QString::fromLatin1(name);
        EXPECT_EQ(NameOf(edit), caption);
        // The arrows build on the edit's name: for "Frequency" they read "Frequency up" and
        // "Frequency down", which tells them apart from the arrows of the other edits.
        EXPECT_EQ(NameOf(upDown->UpArrow()), caption + QStringLiteral(" up"));
        EXPECT_EQ(NameOf(upDown->DownArrow()), caption + QStringLiteral(" down"));
        for (QToolButton* arrow : {upDown->UpArrow(), upDown->DownArrow()}) {
            // The hint is set on the pair as a whole, yet a reader lands on a single arrow, so
            // each arrow must pass the hint on as its description.
            EXPECT_EQ(Of(arrow)->text(QAccessible::Description), upDown->toolTip()) << name;
            EXPECT_EQ(Of(arrow)->role(), QAccessible::Button) << name;
        }
        for (QLabel* label : captions) {
            EXPECT_EQ(label->text(), caption + QLatin1Char(':'));
            // A caption may have several relations, so the loop looks for the edit among them and
            // does not demand that it be the first or the only one.
            bool labels = false;
            for (const auto& [other, relation] : Of(label)->relations()) {
                labels = labels || other->object() == edit;
            }
            EXPECT_TRUE(labels) << name << " is not labelled by its caption";
        }
    }

    const std::pair<ComboBox*, const char*> lists[] = {{w.WaveForm, "Wave Form"},
                                                       {w.WaveDevice, "Wave Device"}};
    // Choosing entry 1 fixes the value that the last check of this test expects, "Square".
    w.WaveForm->setCurrentIndex(1);
    for (auto [list, name] : lists) {
        EXPECT_EQ(Of(list)->role(), QAccessible::ComboBox);
        EXPECT_EQ(NameOf(list), QString::fromLatin1(name));
        EXPECT_EQ(Of(list)->text(QAccessible::Value), list->currentText()) << name;
        // The child count is asserted first because child(0) is dereferenced on the next line.
        ASSERT_EQ(Of(list)->childCount(), 1) << name;
        EXPECT_EQ(Of(list)->child(0)->object(), static_cast<QObject*>(list->view())) << name;
    }
    EXPECT_EQ(Of(w.WaveForm)->text(QAccessible::Value), QStringLiteral("Square"));
}

// The slider reads the frequency its position sets, and a reader that sets or steps the value
// moves it as the user would: the frequency edit follows.
TEST_F(AccessibilityTest, SliderReadsItsFrequencyInHertz) {
    TrackBar* slider = FreqPopup->FreqSlider;
    QAccessibleInterface* bar = Of(slider);
    EXPECT_EQ(bar->role(), QAccessible::Slider);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Frequency"));
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    // The limits are in hertz, 20 to 20000, and not the slider's own positions, which run from
    // kSliderMinimum to kSliderMaximum.
    EXPECT_EQ(value->minimumValue().toDouble(), 20.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 20000.0);

    slider->SetPosition(SliderPosition(1000));
    EXPECT_EQ(value->currentValue().toDouble(), 1000.0);
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("1000 Hz"));

    // Setting a value takes hertz and has to go the way of a user's movement, because
    // SetPosition() alone would leave the frequency edit unchanged.
    value->setCurrentValue(440.0);
    EXPECT_EQ(slider->value(), SliderPosition(440));
    EXPECT_EQ(window->fEdit->text(), QString::number(SliderFrequency(SliderPosition(440))));
    // One step is one slider position, not one hertz, so the expected text comes from the position
    // after that of 440.
    bar->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(window->fEdit->text(), QString::number(SliderFrequency(SliderPosition(440) + 1)));

    // Values far outside the scale must end at the nearer end of the slider: 1e9 at the maximum
    // and -5 at the minimum.
    value->setCurrentValue(1e9);
    EXPECT_EQ(slider->value(), kSliderMaximum);
    value->setCurrentValue(-5.0);
    EXPECT_EQ(slider->value(), kSliderMinimum);
}

// A track bar without a read-out reads its position, and a reader's value stops at its ends.
TEST(TrackBarAccessibilityTest, ABareTrackBarReadsItsPosition) {
    // This case does not use the window fixture, so it installs the interfaces itself before it
    // asks for one.
    InstallAccessibleInterfaces();
    QWidget window;
    // The numbers are the lowest position, the highest and the starting one, as the checks of 20,
    // 50 and 10 below show.
    auto* bar = new TrackBar(&window, 10, 50, 20);
    QAccessibleInterface* read = Of(bar);
    ASSERT_NE(read->valueInterface(), nullptr);
    EXPECT_EQ(read->text(QAccessible::Value), QStringLiteral("20"));
    EXPECT_EQ(read->valueInterface()->maximumValue().toDouble(), 50.0);
    // 33.4 must become a whole position. 1e300 does not fit an int, so it has to be limited before
    // it is converted. NaN compares false with every number and could slip through a plain range
    // check; it must leave the bar at 10, where the row before it put it.
    const std::pair<double, int> asked[] = {{33.4, 33}, {1e300, 50}, {-1e300, 10}, {NAN, 10}};
    for (auto [value, position] : asked) {
        read->valueInterface()->setCurrentValue(value);
        EXPECT_EQ(bar->value(), position) << value;
    }
}

// The role lets a reader announce the three small windows differently from the main one, and their
// names must be the titles that a sighted user sees.
TEST_F(AccessibilityTest, TheSmallWindowsAreDialogs) {
    EXPECT_EQ(Of(window)->role(), QAccessible::Window);
    for (QWidget* dialog : std::initializer_list<QWidget*>{AboutBox, FreqPopup, ScriptPopup}) {
        EXPECT_EQ(Of(dialog)->role(), QAccessible::Dialog) << dialog->objectName().toStdString();
        EXPECT_EQ(NameOf(dialog), dialog->windowTitle());
    }
}

} // namespace
} // namespace kelvaro::ui
