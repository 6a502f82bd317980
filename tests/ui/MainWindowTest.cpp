// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the program creates it: layout, initial values, menu and start-up.
#include "UiTesting.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/toolkit/UpDown.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace kelvaro::ui {
namespace {

// The windows as they are created, before the main window is shown.
class MainWindowTest : public testing::WindowTest {
protected:
    // The windows exist but stay hidden after this, so a test that depends on focus, exposure or
    // centring calls ShowMainWindow itself before it looks.
    void SetUp() override { CreateWindows(); }
    // Turns a rectangle in layout units into pixels through the window's own WindowLayout, so the
    // expected places can be written as plain layout numbers and follow the scale the window uses.
    QRect Layout(int left, int top, int width, int height) const {
        return window->WindowLayout().Rect(left, top, width, height);
    }
};

TEST_F(MainWindowTest, FourWindowsAreCreatedHiddenWithTheirCaptions) {
    // The loop below dereferences these pointers, so a window that was not created has to end the
    // test here instead of crashing it.
    ASSERT_NE(AboutBox, nullptr);
    ASSERT_NE(FreqPopup, nullptr);
    ASSERT_NE(ScriptPopup, nullptr);
    const std::pair<QWidget*, const char*> windows[] = {{Generator, "Kelvaro V2.0"},
                                                        {AboutBox, "About"},
                                                        {FreqPopup, "Frequency"},
                                                        {ScriptPopup, "Running Script..."}};
    for (auto [shown, caption] : windows) {
        EXPECT_FALSE(shown->isVisible()) << caption;
        EXPECT_EQ(shown->windowTitle(), QString::fromLatin1(caption));
        // A window whose minimum size equals its maximum cannot be resized, so this checks the
        // fixed size without naming its value.
        EXPECT_EQ(shown->minimumSize(), shown->maximumSize()) << caption << " is resizable";
        EXPECT_FALSE(shown->windowFlags() & Qt::WindowMinMaxButtonsHint) << caption;
    }
    // CustomizeWindowHint switches off the default title bar buttons, so the script window would
    // have a close button only if one were asked for. It must have none, while the main window
    // keeps its own.
    EXPECT_TRUE(ScriptPopup->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(ScriptPopup->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(Generator->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(MainWindowTest, StartsFromTheInitialValuesCentredWithTheFocusOnTheButton) {
    ShowMainWindow();
    EXPECT_EQ(window->SignalType->currentWidget(), window->Constant);
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("1000"));
    EXPECT_EQ(window->Amplitude->text(), QStringLiteral("0"));
    EXPECT_EQ(window->Duration->text(), QStringLiteral("3"));
    EXPECT_EQ(window->fInit->text(), QStringLiteral("100"));
    EXPECT_EQ(window->fFinal->text(), QStringLiteral("10000"));
    EXPECT_EQ(window->WaveForm->currentText(), QStringLiteral("Sine"));
    EXPECT_EQ(window->WaveForm->count(), 3);
    EXPECT_TRUE(window->Loop->isChecked());
    // The caption names what a press will do, not the present state: it reads ON while nothing
    // plays.
    EXPECT_EQ(window->OnButton->text(), QStringLiteral("ON"));
    EXPECT_TRUE(window->OnButton->hasFocus());
    EXPECT_FALSE(window->FreqSlider1->isChecked());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centres are rounded to whole pixels, so a combined distance of 2 is allowed: one pixel off
    // in both directions passes, two across and one down does not.
    EXPECT_LE((window->frameGeometry().center() - screenCentre).manhattanLength(), 2);
}

// The about box and the script window come up in the middle of the screen each time, wherever
// they were moved meanwhile; the main window only at its first showing.
TEST_F(MainWindowTest, WindowsAreCentredWhenTheyAreShown) {
    ShowMainWindow();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Measures from the frame, title bar included, and adds the horizontal and vertical distances
    // into one pixel count.
    auto offCentre = [&](const QWidget* shown) {
        return (shown->frameGeometry().center() - screenCentre).manhattanLength();
    };
    for (QWidget* dialog : std::initializer_list<QWidget*>{AboutBox, ScriptPopup}) {
        for (int showing = 1; showing <= 2; ++showing) {
            // Moving to the corner before both showings makes the second round fail if a dialog is
            // centred only once and then keeps its place.
            dialog->move(0, 0);
            dialog->show();
            // The position is measured only after the window system has exposed the window, as its
            // place and frame may still change until then.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            EXPECT_LE(offCentre(dialog), 2) << dialog->windowTitle().toStdString() << showing;
            dialog->hide();
        }
    }
    // The opposite rule for the main window: it has been shown once already, so after hiding and
    // moving it, the next showing must leave it in the corner.
    window->hide();
    window->move(0, 0);
    ShowMainWindow();
    EXPECT_EQ(window->pos(), QPoint(0, 0));
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem) {
    // One expected placement. The rectangle is relative to the parent, so the two only mean
    // something together.
    struct Row {
        QWidget* control;
        QWidget* parent;
        QRect place;
    };
    TGenerator& w = *window;
    QWidget* client = w.centralWidget();
    // Controls with the client area as parent are shared by both pages, the others belong to
    // Constant or Sweep. An up-down starts where its edit ends: fEdit spans 16 to 76 (16 + 60),
    // and UpDown2 begins at 76.
    const Row rows[] = {
        {w.SignalType, client, Layout(0, 0, 356, 241)},
        {w.fEdit, w.Constant, Layout(16, 30, 60, 24)},
        {w.UpDown2, w.Constant, Layout(76, 30, 19, 24)},
        {w.Button1, w.Constant, Layout(121, 44, 104, 24)},
        {w.Button2, w.Constant, Layout(121, 14, 104, 25)},
        {w.fInit, w.Sweep, Layout(16, 30, 60, 24)},
        {w.UpDown3, w.Sweep, Layout(76, 30, 19, 24)},
        {w.fFinal, w.Sweep, Layout(128, 30, 60, 24)},
        {w.UpDown4, w.Sweep, Layout(188, 30, 19, 24)},
        {w.Mem1, w.Sweep, Layout(16, 180, 75, 27)},
        {w.Mem2, w.Sweep, Layout(96, 180, 75, 26)},
        {w.Memory3, w.Sweep, Layout(176, 180, 75, 26)},
        {w.Memory4, w.Sweep, Layout(256, 180, 75, 26)},
        {w.OnButton, client, Layout(260, 167, 74, 26)},
        {w.UpDown1, client, Layout(80, 167, 19, 24)},
        {w.Amplitude, client, Layout(20, 167, 60, 24)},
        {w.WaveForm, client, Layout(138, 167, 100, 24)},
        {w.WaveDevice, client, Layout(20, 118, 218, 24)},
        {w.Duration, client, Layout(241, 58, 46, 24)},
        {w.UpDown5, client, Layout(287, 58, 19, 24)},
        {w.Loop, client, Layout(242, 89, 60, 21)},
    };
    for (const Row& row : rows) {
        // The parent is checked as well because the same numbers under another parent would be
        // another place in the window, and would also change whether the control vanishes on a
        // page switch.
        EXPECT_EQ(row.control->parentWidget(), row.parent)
            << row.control->metaObject()->className();
        EXPECT_EQ(row.control->geometry(), row.place) << row.control->toolTip().toStdString();
    }
    // The client area has the size of the tab control, which therefore fills it completely.
    EXPECT_EQ(client->size(), Layout(0, 0, 356, 241).size());
}

TEST_F(MainWindowTest, CaptionsFitTheirBoxesAndNoneOverlap) {
    ShowMainWindow();
    for (QWidget* page : {window->Constant, window->Sweep}) {
        // Each page is brought to the front before its labels are measured, so that the sizes are
        // those of a page on show.
        window->SignalType->SetActivePage(window->SignalType->indexOf(page));
        const QList<QLabel*> labels = page->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            // Uses the label's own font, so a substituted font with wider letters is caught here
            // as a caption that would be cut off.
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_LE(textWidth, label->width()) << label->text().toStdString();
            EXPECT_TRUE(page->rect().contains(label->geometry())) << label->text().toStdString();
            for (QLabel* other : labels) {
                // A label always intersects itself, so that one pair is let through. The remaining
                // pairs on the page are compared, both ways round.
                EXPECT_TRUE(other == label || !label->geometry().intersects(other->geometry()))
                    << label->text().toStdString() << " overlaps " << other->text().toStdString();
            }
        }
    }
    // The search covers the whole window, so the buttons of the hidden page are measured too.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Four pixels of the width are kept back for the button's border: a button 104 pixels wide
        // may hold a text of at most 100.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 4)
            << button->text().toStdString();
    }
}

// The shared controls exist once, but the captions are children of the pages, so both pages need
// their own label in the right place above the same control.
TEST_F(MainWindowTest, PageCaptionsNameTheSharedControlsOnBothPages) {
    ShowMainWindow();
    const std::pair<const char*, QWidget*> captions[] = {{"Wave Device:", window->WaveDevice},
                                                         {"Amplitude:", window->Amplitude},
                                                         {"Wave Form:", window->WaveForm},
                                                         {"Duration:", window->Duration}};
    for (QWidget* page : {window->Constant, window->Sweep}) {
        window->SignalType->SetActivePage(window->SignalType->indexOf(page));
        for (auto [text, control] : captions) {
            QLabel* caption = nullptr;
            for (QLabel* label : page->findChildren<QLabel*>()) {
                if (label->text() == QString::fromLatin1(text)) {
                    caption = label;
                }
            }
            // Stops before the null pointer is used below when the page has no label with this
            // text.
            ASSERT_NE(caption, nullptr) << text;
            // Caption and control have different parents, so their positions can be compared only
            // after both are mapped to the window.
            const QRect captionRect(caption->mapTo(window, QPoint()), caption->size());
            const QRect controlRect(control->mapTo(window, QPoint()), control->size());
            EXPECT_LE(captionRect.bottom(), controlRect.top()) << text << " is not above";
            // Together with the check before it, this leaves a narrow band. With Scaled(12) equal
            // to 12 and a control whose top is at 200, the caption's bottom may lie from 188 to
            // 200.
            EXPECT_GE(captionRect.bottom(), controlRect.top() - window->WindowLayout().Scaled(12))
                << text << " is not just above";
        }
    }
}

TEST_F(MainWindowTest, TabOrderFollowsTheLayout) {
    ShowMainWindow();
    // The walk starts from OnButton, which has the focus after the first showing, and ten presses
    // lead round the full circle back to it. Up-downs are not in the list, so Tab must step over
    // them.
    QWidget* const constantOrder[] = {
        window->Amplitude, window->WaveForm, window->WaveDevice, window->SignalType->tabBar(),
        window->fEdit,     window->Button1,  window->Button2,    window->Duration,
        window->Loop,      window->OnButton};
    for (QWidget* expected : constantOrder) {
        // The key goes to whichever widget has the focus now, so a wrong step also shifts the
        // steps after it, and the first failure is the one to read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
    window->SignalType->SetActivePage(1);
    // The walk on the Sweep page starts from a focus set by hand, so fInit itself is not part of
    // the expected list. It ends at Duration, where both pages continue alike.
    window->fInit->setFocus();
    QWidget* const sweepOrder[] = {window->fFinal,  window->Mem1,    window->Mem2,
                                   window->Memory3, window->Memory4, window->Duration};
    for (QWidget* expected : sweepOrder) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
}

TEST_F(MainWindowTest, HintsRangesAndCursors) {
    TGenerator& w = *window;
    const std::pair<QWidget*, const char*> hints[] = {
        {w.fEdit, "Set the Signal Frequency here"},
        {w.UpDown2, "Change the Frequency in 100Hz Steps"},
        {w.Button1, "Decrease the Frequency by 1 semi tone (to nearest Hz)"},
        {w.Button2, "Increase the Frequency by 1 semi tone (to nearest Hz)"},
        {w.fInit, "Set the Sweep Start Frequency here"},
        {w.UpDown3, "Change the Frequency in 100Hz Steps"},
        {w.UpDown4, "Change the Frequency in 100Hz Steps"},
        {w.Mem1, "Recall Stored Sweep Settings (Right-click to Store)"},
        {w.Memory4, "Recall Stored Sweep Settings (Right-click to Store)"},
        {w.OnButton, "ON/OFF Switch"},
        {w.UpDown1, "Change the Amplitude by 1dB"},
        {w.Amplitude, "Sets the Amplitude of the generated Signal"},
        {w.WaveForm, "Choose the Waveform of the Signal here"},
        {w.WaveDevice, "If you have more than one sound card, select your output device here"},
        {w.Duration, "Sweep Duration"},
        {w.UpDown5, "Change the Sweep Duration in 1 Second Steps"},
        {w.Loop, "Switches the Sweep Loop On or Off"},
    };
    for (auto [control, hint] : hints) {
        EXPECT_EQ(control->toolTip(), QString::fromLatin1(hint));
    }
    // For this edit only the presence of a hint is checked, not its wording.
    EXPECT_FALSE(w.fFinal->toolTip().isEmpty());
    for (QLabel* label : w.findChildren<QLabel*>()) {
        EXPECT_TRUE(label->toolTip().isEmpty()) << label->text().toStdString();
    }
    // Qt passes a tooltip request on to the parent when a widget has no hint, so a hint on the tab
    // control would also pop up over the labels on its pages.
    EXPECT_TRUE(w.SignalType->toolTip().isEmpty());
    EXPECT_EQ(w.OnButton->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w.UpDown1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w.OnButton->isDefault());

    // An up-down with the limits its edit must show after more clicks than the range can hold.
    struct Range {
        UpDown* upDown;
        int min;
        int max;
    };
    // Each up-down stops at its Min and its Max and writes plain integers into its edit.
    for (Range range :
         {Range{w.UpDown2, 10, 20000}, Range{w.UpDown3, 10, 22050}, Range{w.UpDown4, 10, 22050},
          Range{w.UpDown1, -100, 0}, Range{w.UpDown5, 1, 120}}) {
        // Going down first gives the upward run a known start at Min. At the 100 Hz per click that
        // the hints name, 10 to 22050 takes 221 clicks, so 300 reach the limit and go on pushing
        // against it.
        for (int i = 0; i < 300; ++i) {
            range.upDown->DownArrow()->click();
        }
        EXPECT_EQ(range.upDown->Associate()->text(), QString::number(range.min));
        for (int i = 0; i < 300; ++i) {
            range.upDown->UpArrow()->click();
        }
        EXPECT_EQ(range.upDown->Associate()->text(), QString::number(range.max));
    }
}

TEST_F(MainWindowTest, MenuHoldsTheCommandsWithTheirShortcuts) {
    TGenerator& w = *window;
    const std::tuple<QMenu*, const char*> menus[] = {
        {w.File1, "&File"}, {w.Recall1, "&Tools"}, {w.About1, "&Help"}};
    QStringList titles;
    // Read from the menu bar itself, so the order of the menus is checked along with their titles.
    for (QAction* action : w.menuBar()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, QStringList({"&File", "&Tools", "&Help"}));
    for (auto [menu, title] : menus) {
        EXPECT_EQ(menu->title(), QString::fromLatin1(title));
    }
    // Flattens a menu into one string per entry, in order: a separator becomes "-", a command its
    // text, "=" and its shortcut, such as "&Exit=Ctrl+X". A command without a shortcut ends in a
    // bare "=", as "&Help me!=" does.
    auto itemsOf = [](QMenu* menu) {
        QStringList items;
        for (QAction* action : menu->actions()) {
            items << (action->isSeparator()
                          ? QStringLiteral("-")
                          : action->text() + QLatin1Char('=') + action->shortcut().toString());
        }
        return items;
    };
    EXPECT_EQ(itemsOf(w.File1),
              QStringList({"Save Tone &As...=Ctrl+T", "-", "&Load Sweep Settings=Ctrl+L",
                           "&Save Sweep Settings As...=Ctrl+S", "-", "&Run Script=Ctrl+R", "-",
                           "&Exit=Ctrl+X"}));
    EXPECT_EQ(
        itemsOf(w.Recall1),
        QStringList({"Show &Frequency Slider=Ctrl+F", "-", "Recall Memory 1=F1",
                     "Recall Memory 2=F2", "Recall Memory 3=F3", "Recall Memory 4=F4", "-",
                     "Store Memory 1=Shift+F1", "Store Memory 2=Shift+F2",
                     "Store Memory 3=Shift+F3", "Store Memory 4=Shift+F4", "-", "On/Off=F5"}));
    EXPECT_EQ(itemsOf(w.About1), QStringList({"&Help me!=", "&About this program...="}));
    EXPECT_TRUE(w.FreqSlider1->isCheckable());
    // Four separate menus with the same single entry: the text does not tell which slot is meant,
    // only the menu does.
    for (QMenu* popup : {w.PopupMenu1, w.PopupMenu2, w.PopupMenu3, w.PopupMenu4}) {
        EXPECT_EQ(itemsOf(popup), QStringList({"Store="}));
    }
}

TEST_F(MainWindowTest, FileDialogsKeepTheirSettings) {
    TGenerator& w = *window;
    using Kind = FileDialog::Kind;
    // The columns are kind, default extension, preset name and filter. A filter is a list of
    // caption and pattern pairs split by bars, so the last row offers two choices. That row has no
    // default extension.
    const std::tuple<FileDialog*, Kind, const char*, const char*, const char*> dialogs[] = {
        {&w.SaveDialog1, Kind::Save, "pcm", "signal.pcm", "PCM-Data|*.pcm"},
        {&w.SaveDialog2, Kind::Save, "kvr", "", "KVR presets|*.kvr"},
        {&w.OpenDialog1, Kind::Open, "kvr", "", "Kelvaro Presets|*.kvr"},
        {&w.OpenDialog2, Kind::Open, "", "", "KVR Script|*.kvs|All Files|*.*"}};
    for (auto [dialog, kind, extension, name, filter] : dialogs) {
        EXPECT_EQ(dialog->DialogKind, kind);
        EXPECT_EQ(dialog->DefaultExt, QString::fromLatin1(extension));
        EXPECT_EQ(dialog->FileName, QString::fromLatin1(name));
        EXPECT_EQ(dialog->Filter, QString::fromLatin1(filter));
    }
}

// Menus, drop-down lists, hints, message boxes and file dialogs come up in the window's face.
TEST_F(MainWindowTest, EverythingTheProgramShowsUsesTheWindowsFace) {
    ShowMainWindow();
    // QFontInfo reports the family that is really used after font matching, where QFont would only
    // repeat the one requested. The machine running the test therefore needs this family
    // installed.
    const QString face = QFontInfo(window->font()).family();
    EXPECT_EQ(face, QStringLiteral("Liberation Sans"));
    // Keyed by the kind of surface, so that the count at the end shows whether one of them was
    // never seen.
    std::map<std::string, QString> faces;
    faces["menu bar"] = QFontInfo(window->menuBar()->font()).family();
    faces["menu"] = QFontInfo(window->File1->font()).family();
    faces["drop-down list"] = QFontInfo(window->WaveForm->view()->font()).family();
    QToolTip::showText(window->OnButton->mapToGlobal(QPoint(4, 4)), window->OnButton->toolTip(),
                       window->OnButton);
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        // The hint's widget belongs to a private class of Qt, so it can be recognised only by its
        // class name among the top-level windows.
        if (shown->inherits("QTipLabel")) {
            faces["hint"] = QFontInfo(shown->font()).family();
        }
    }
    QToolTip::hideText();
    // The help message and the Qt file dialog, looked at while they are open.
    QTimer looker;
    looker.setInterval(10);
    // Runs inside the event loop of the open modal window, notes its font and closes it. Without
    // that the trigger that opened it would not return and the test would hang.
    QObject::connect(&looker, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            faces["message box"] = QFontInfo(box->findChild<QLabel*>()->font()).family();
            box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            faces["file dialog"] = QFontInfo(dialog->findChild<QListView*>()->font()).family();
            dialog->reject();
        }
    });
    looker.start();
    // The timer has to be running before these two commands, since both return only after their
    // modal window has been closed.
    window->Help1->trigger();
    window->LoadSweepSettings1->trigger();
    // Six surfaces: menu bar, menu, drop-down list, hint, message box and file dialog. Without
    // this count a surface that never appeared would pass unnoticed.
    EXPECT_EQ(faces.size(), 6u);
    for (const auto& [what, family] : faces) {
        EXPECT_EQ(family, face) << what;
    }
}

// The captions and the frequency drawn in black grey out with the rest of a disabled window.
TEST_F(MainWindowTest, BlackCaptionsGreyOutWithTheDisabledWindow) {
    ShowMainWindow();
    // The darkest pixel of a control's picture: the colour of its text.
    auto textGrey = [](QWidget* control) {
        const QImage picture = control->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
            }
        }
        return darkest;
    };
    TGenerator& w = *window;
    const std::vector<QWidget*> black = {w.Label3, w.Label4, w.fEdit, w.Label5,
                                         w.Label6, w.Label7, w.Label8};
    for (QWidget* control : black) {
        // Allows a little for smoothed letter edges, which may not reach pure black.
        EXPECT_LE(textGrey(control), 8) << control->metaObject()->className();
    }
    // Disabling the window disables its children with it, so no control is switched off by hand.
    w.setEnabled(false);
    const int disabledCaption = textGrey(w.Label2); // "Amplitude:", in the style's colours
    const int disabledEdit = textGrey(w.Amplitude);
    // Makes sure that the reference caption has really turned grey. If it had stayed black, black
    // captions would match it below and the test would prove nothing.
    EXPECT_GT(disabledCaption, 60);
    for (QWidget* control : black) {
        // The edit is compared with another edit and the labels with another label, since a style
        // may grey the two kinds differently.
        EXPECT_NEAR(textGrey(control), control == w.fEdit ? disabledEdit : disabledCaption, 8)
            << control->metaObject()->className();
    }
    w.setEnabled(true);
}

TEST_F(MainWindowTest, SwitchingPagesKeepsTheSharedControlsAndTheirValues) {
    ShowMainWindow();
    window->Amplitude->setText(QStringLiteral("-6"));
    const QRect amplitude = window->Amplitude->geometry();
    const QTabBar* tabs = window->SignalType->tabBar();
    // Clicks the tab as a user would instead of calling SetActivePage. The cast is needed because
    // mouseClick takes a non-const widget.
    QTest::mouseClick(const_cast<QTabBar*>(tabs), Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(window->SignalType->currentWidget(), window->Sweep);
    EXPECT_TRUE(window->Amplitude->isVisible());
    EXPECT_TRUE(window->fInit->isVisible());
    // The edit belongs to the Constant page and disappears with it, yet must keep its text, as
    // checked below.
    EXPECT_FALSE(window->fEdit->isVisible());
    EXPECT_EQ(window->Amplitude->geometry(), amplitude);
    EXPECT_EQ(window->Amplitude->text(), QStringLiteral("-6"));
    EXPECT_EQ(window->fEdit->text(), QStringLiteral("1000"));
}

TEST_F(MainWindowTest, RightClickOnAMemoryButtonOpensItsStoreMenu) {
    ShowMainWindow();
    window->SignalType->SetActivePage(1);
    // The click is sent to the native window, not to the button, because Qt derives the context
    // menu request from mouse events that arrive at window level. Hence the button's centre is
    // mapped to window coordinates.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      window->Memory3->mapTo(window, window->Memory3->rect().center()));
    // Delivery may take a few turns of the event loop, so the test waits for the menu instead of
    // looking once.
    EXPECT_TRUE(testing::WaitFor([&] { return window->PopupMenu3->isVisible(); }));
    EXPECT_FALSE(window->PopupMenu1->isVisible());
    window->PopupMenu3->close();
}

} // namespace
} // namespace kelvaro::ui
