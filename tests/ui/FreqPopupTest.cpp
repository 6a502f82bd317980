// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency slider window: its track bar and check item rules, how the slider and fEdit
// follow each other, and how the window is shown and hidden.
#include "UiTesting.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/toolkit/MenuItem.h"
#include "ui/toolkit/TrackBar.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaro::ui {
namespace {

// Where the thumb of a slider is drawn.
QPoint ThumbCentre(const QSlider* slider) {
    // QSlider keeps the method that fills this option protected, so the fields are copied by hand.
    // The style then works out the handle's rectangle from them, in the slider's own coordinates.
    // The result holds only until the slider moves or is resized.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// Presses at one point, moves in equal steps and releases at the other, all with the left button.
// The last move already lands on the end point, so the release adds no distance.
void Drag(QWidget* widget, QPoint from, QPoint to, int steps) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up: an offset of 3 in 2
        // steps goes to 2 and then to exactly 3.
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

TEST(TrackBarTest, UsersMovementsChangeAndAPositionFromCodeDoesNot) {
    QWidget window;
    window.resize(400, 60);
    auto* bar = new TrackBar(&window, 1000, 4000, 1000);
    bar->setPageStep(2);
    bar->setGeometry(0, 0, 400, 40);
    QStringList log;
    // Each call of the handler adds one entry, so the log shows both the values and how often a
    // change was reported.
    bar->OnChange = [&] { log << QString::number(bar->value()); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bar->setFocus();

    bar->SetPosition(2000);
    bar->SetPosition(9999); // kept within its range
    EXPECT_EQ(bar->value(), 4000);
    EXPECT_TRUE(log.isEmpty());
    // The keys start from 2000: Right gives 2001, Left 2000, Page Up adds the page step of 2 for
    // 2002, and Home and End go to the ends. The call itself must leave no entry in the log.
    bar->SetPosition(2000);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(bar, key);
    }
    EXPECT_EQ(log, QStringList({"2001", "2000", "2002", "1000", "4000"}));

    log.clear();
    const QPoint thumb = ThumbCentre(bar);
    // The mouse moves only 3 pixels downwards, so the value stays at 4000; the release must still
    // report one change, and just one.
    Drag(bar, thumb, thumb + QPoint(0, 3), 2); // a drag that ends where it began
    EXPECT_EQ(log, QStringList({"4000"}));
    log.clear();
    // How many changes a real drag reports depends on the pixels crossed, so only the last is
    // fixed: the left edge gives the minimum. The thumb's place from before is still right, as the
    // bar has not left 4000.
    Drag(bar, thumb, QPoint(0, thumb.y()), 4);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("1000"));
}

// Qt turns a checkable action's mark over before it reports the click. BindMenuClick has to hide
// that, so that the handler finds the old mark and decides on the new one itself.
TEST(MenuItemTest, CheckItemLeavesItsMarkToTheHandlerAndAMarkFromCodeRunsNothing) {
    QMainWindow window;
    QAction* item =
        window.menuBar()->addMenu(QStringLiteral("&Tools"))->addAction(QStringLiteral("Item"));
    item->setCheckable(true);
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QList<bool> marksSeen;
    BindMenuClick(item, [&] {
        marksSeen << item->isChecked();
        item->setChecked(!item->isChecked());
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    item->trigger();
    // The shortcut's click finds the mark off and sets it; trigger() then finds it on and clears
    // it. Had Qt's own change remained, the handler would have seen true first.
    EXPECT_EQ(marksSeen, QList<bool>({false, true}));
    EXPECT_FALSE(item->isChecked());
    // A mark set by code must not count as a click, so the list keeps its two entries.
    item->setChecked(true);
    EXPECT_EQ(marksSeen.size(), 2);
}

class FreqPopupTest : public testing::WindowTest {
protected:
    void SetUp() override {
        // The base class has to run first, because the popup and its slider are read from the
        // global window pointer straight after it.
        WindowTest::SetUp();
        popup = FreqPopup;
        slider = popup->FreqSlider;
    }

    // Sends the keys to the widget that has the focus, as a keyboard would, and to the main window
    // when none has it.
    void CtrlF() {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_F, Qt::ControlModifier);
    }
    // Clicks the middle of the tab itself, so the page changes by the same path as for a user.
    void ClickTab(int index) {
        QTabBar* tabs = window->SignalType->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Moves the slider by one arrow key from the given position.
    void StepFrom(int position, Qt::Key key = Qt::Key_Right) {
        // Setting the position reports no change, so whatever the test sees afterwards comes from
        // the key press alone.
        slider->SetPosition(position);
        QTest::keyClick(slider, key);
    }
    // The command toggles the window, so this helper suits only a popup that is hidden and whose
    // mark is clear.
    void ShowPopup() {
        window->FreqSlider1->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    }

    TFreqPopup* popup = nullptr;
    TrackBar* slider = nullptr;
};

TEST_F(FreqPopupTest, WindowHasItsLayout) {
    const Layout layout;
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Frequency"));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(popup->size(), QSize(layout.Scaled(985), layout.Scaled(55)));
    // The slider is as wide as the window but starts 10 units to the left of it, before scaling.
    EXPECT_EQ(slider->geometry(), layout.Rect(-10, 0, 985, 41));
    EXPECT_EQ(slider->minimum(), 1000);
    EXPECT_EQ(slider->maximum(), 4000);
    EXPECT_EQ(slider->value(), 1000);
    EXPECT_EQ(slider->tickInterval(), 25);
    EXPECT_EQ(slider->tickPosition(), QSlider::TicksBelow);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 2);
    const std::pair<QLabel*, const char*> labels[] = {{popup->Label2, "20"},
                                                      {popup->Label1, "200"},
                                                      {popup->TwoKilohertzLabel, "2k"},
                                                      {popup->Label3, "20k"}};
    for (auto [label, caption] : labels) {
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
        EXPECT_EQ(label->y(), layout.Scaled(39));
    }
}

// Two steps are checked at once: the slider writes a whole frequency into fEdit, and the changed
// text then moves the thumb to the place of that frequency.
TEST_F(FreqPopupTest, SliderWritesItsFrequencyAndTheThumbFollowsTheWrittenText) {
    struct Row {
        int from;
        Qt::Key key;
        const char* written;
        int thumb;
    };
    // Each row gives the start, the key, the text written and where the thumb ends. From 1499,
    // Right goes to 1500, which writes 63, and 63 has its place at 1498, so the thumb goes back by
    // two. From 1009 the text becomes 20, which does not place the thumb, so it stays at 1010.
    const Row rows[] = {{1001, Qt::Key_Home, "20", 1000},    {1009, Qt::Key_Right, "20", 1010},
                        {1010, Qt::Key_Right, "21", 1021},   {1014, Qt::Key_Right, "21", 1021},
                        {1499, Qt::Key_Right, "63", 1498},   {2341, Qt::Key_Right, "440", 2342},
                        {3697, Qt::Key_Right, "9978", 3698}, {3698, Qt::Key_Right, "10001", 3699},
                        {3000, Qt::Key_End, "20000", 4000},  {3000, Qt::Key_PageUp, "2009", 3002}};
    for (const Row& row : rows) {
        // No row writes 1000, so the text always changes and the thumb has a reason to follow.
        // This also moves the slider, which is why the start position is set after it.
        window->fEdit->setText(QStringLiteral("1000"));
        StepFrom(row.from, row.key);
        EXPECT_EQ(window->fEdit->text(), QString::fromLatin1(row.written)) << row.from;
        EXPECT_EQ(slider->value(), row.thumb) << row.from;
    }
    // With 21 in fEdit, moving to another position of 21 writes nothing: the thumb stays.
    window->fEdit->setText(QStringLiteral("21"));
    StepFrom(1029);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("21"));
    EXPECT_EQ(slider->value(), 1030);
}

// Each typed character is a change of its own, and the thumb keeps its place from row to row, so
// the order of the rows matters. 15 is out of range, so the thumb stays at the 4000 left by 21000.
// While 22000 is typed, 2200 places the thumb at 3041, and the last zero leaves it there.
TEST_F(FreqPopupTest, TypedFrequenciesPlaceTheThumbOnlyFrom21To21999) {
    const std::tuple<const char*, int> rows[] = {
        {"440", 2342}, {"21000", 4000}, {"15", 4000}, {"22000", 3041}, {"21", 1021}};
    for (auto [typed, thumb] : rows) {
        window->fEdit->setFocus();
        window->fEdit->selectAll();
        QTest::keyClicks(window->fEdit, QString::fromLatin1(typed));
        EXPECT_EQ(window->fEdit->text(), QString::fromLatin1(typed));
        EXPECT_EQ(slider->value(), thumb) << typed;
    }
}

TEST_F(FreqPopupTest, PositionsOf20HzStopAPlayingToneAnd21RestartsIt) {
    window->OnButtonClick();
    ASSERT_TRUE(window->Playing);
    // Right goes to 1011, which is written as 21, and the tone plays on; from 1005 it goes to
    // 1006, which is written as 20, and the tone stops.
    StepFrom(1010);
    EXPECT_TRUE(window->Playing);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("21"));
    StepFrom(1005);
    EXPECT_FALSE(window->Playing);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("20"));
}

TEST_F(FreqPopupTest, DraggingRetunesALoopingToneAtEveryNewFrequency) {
    ShowPopup();
    window->fEdit->setText(QStringLiteral("440"));
    window->OnButtonClick();
    QStringList retunedTo;
    // The wrapper runs the window's own handler first and then notes the text if a tone still
    // plays, so each entry stands for a change that the tone survived.
    window->fEdit->OnChange = [&] {
        window->fEditChange();
        if (window->Playing) {
            retunedTo << window->fEdit->text();
        }
    };
    // The thumb is located after 440 was set, since that text has moved it.
    const QPoint thumb = ThumbCentre(slider);
    Drag(slider, thumb, thumb + QPoint(slider->width() / 10, 0), 10);
    EXPECT_TRUE(window->Playing);
    // Neighbouring moves could fall on the same frequency, so five changes out of ten moves are
    // enough.
    EXPECT_GE(retunedTo.size(), 5);
    ASSERT_FALSE(retunedTo.isEmpty());
    EXPECT_EQ(retunedTo.last(), window->fEdit->text());
    EXPECT_GT(window->fEdit->text().toInt(), 440);
    // removeDuplicates() returns how many entries it took out; zero means that no frequency was
    // reported twice.
    EXPECT_EQ(retunedTo.removeDuplicates(), 0);
}

TEST_F(FreqPopupTest, AfterStartUpTheThumbIsAt20HzUntilTheFirstChange) {
    ShowPopup();
    // The two thousands differ: the text is in hertz, while the slider's 1000 is its lowest
    // position, the place of 20 Hz. Only a change of the text brings them together, which the
    // click on Button2 causes.
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("1000"));
    EXPECT_EQ(slider->value(), 1000);
    QTest::mouseClick(window->Button2, Qt::LeftButton);
    EXPECT_EQ(slider->value(), 2724);
}

TEST_F(FreqPopupTest, CtrlFTogglesTheWindowAndBringsTheConstantPageToTheFront) {
    window->OnButton->setFocus();
    ClickTab(1);
    CtrlF();
    EXPECT_TRUE(window->FreqSlider1->isChecked());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(window->SignalType->currentWidget(), window->Constant);
    // Leaving the page hides the popup but keeps its mark. The next Ctrl+F therefore clears the
    // mark and shows nothing, yet still brings the constant page to the front.
    ClickTab(1);
    EXPECT_FALSE(popup->isVisible());
    CtrlF(); // from the page Sweep with the window parked
    EXPECT_FALSE(window->FreqSlider1->isChecked());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window->SignalType->currentWidget(), window->Constant);
    CtrlF();
    EXPECT_TRUE(popup->isVisible());
    CtrlF();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(window->SignalType->currentWidget(), window->Constant);
}

TEST_F(FreqPopupTest, PageSwitchesParkAndShowTheWindowWithTheMarkSetThroughout) {
    ClickTab(1);
    ClickTab(0);
    EXPECT_FALSE(popup->isVisible()); // Off stays Off
    // From here on the mark is set: it records the user's wish, while the page decides whether the
    // popup is on the screen.
    ShowPopup();
    ClickTab(1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(window->FreqSlider1->isChecked());
    ClickTab(0);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(window->FreqSlider1->isChecked());
}

TEST_F(FreqPopupTest, CloseBoxClearsTheMarkAndTheNextCtrlFShowsItAgain) {
    ShowPopup();
    // Closing the native window takes the path of the title bar's close box, close event included,
    // which hide() does not.
    popup->windowHandle()->close();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(window->FreqSlider1->isChecked());
    popup->hide(); // from code: no close handler
    // The mark is set by hand and must survive a show and a hide from code, or parking the popup
    // on a page switch would lose it.
    window->FreqSlider1->setChecked(true);
    popup->show();
    popup->hide();
    EXPECT_TRUE(window->FreqSlider1->isChecked());
    // The mark is cleared again so that the next Ctrl+F switches the popup on, and the main window
    // is made active because the shortcut is sent to it.
    window->FreqSlider1->setChecked(false);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    CtrlF();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(window->FreqSlider1->isChecked());
}

// The popup is a window of its own, so a shortcut that worked only within the main window would do
// nothing here, and the user could not close the popup with the key that opened it.
TEST_F(FreqPopupTest, CtrlFActsFromTheSliderWindowToo) {
    ShowPopup();
    popup->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(window->FreqSlider1->isChecked());
}

} // namespace
} // namespace kelvaro::ui
