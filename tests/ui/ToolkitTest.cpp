// SPDX-License-Identifier: GPL-3.0-or-later
// The event rules the windows count on, as the toolkit layer gives them to Qt's widgets.
#include "UiTesting.h"
#include "signal/Errors.h"
#include "ui/toolkit/Controls.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/FileDialog.h"
#include "ui/toolkit/MessageBox.h"
#include "ui/toolkit/Shortcuts.h"
#include "ui/toolkit/UpDown.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

namespace kelvaro::ui {
namespace {

using testing::BoxAnswerer;
using testing::ScriptedFileDialogs;
using testing::WaitFor;

// A window with two edits, a button, a combo box and a check box; every event goes to the log.
class ToolkitTest : public ::testing::Test {
protected:
    // The handlers are attached before the window is shown, and the log is emptied last, so a test
    // sees only the events it causes itself. The second edit logs clicks but neither changes nor
    // exits, which matters when reading the expected lists.
    void SetUp() override {
        window.resize(400, 300);
        first = new Edit(&window);
        first->setGeometry(10, 10, 100, 24);
        second = new Edit(&window);
        second->setGeometry(10, 50, 100, 24);
        button = new Button(QStringLiteral("Go"), &window);
        button->setGeometry(10, 90, 80, 26);
        combo = new ComboBox(&window);
        combo->addItems({QStringLiteral("Sine"), QStringLiteral("Square")});
        combo->setGeometry(10, 130, 100, 24);
        check = new CheckBox(QStringLiteral("Loop"), &window);
        check->setGeometry(10, 170, 80, 24);
        first->OnChange = [this] { log << "first change " + first->text(); };
        first->OnClick = [this] { log << QStringLiteral("first click"); };
        first->OnExit = [this] { log << QStringLiteral("first exit"); };
        second->OnClick = [this] { log << QStringLiteral("second click"); };
        button->OnClick = [this] { log << QStringLiteral("button click"); };
        combo->OnChange = [this] { log << "combo change " + combo->currentText(); };
        check->OnClick = [this] { log << QStringLiteral("check click"); };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus rests on the button, so a test that moves it into the first edit logs nothing
        // by doing so, and a later "first exit" stems from the test's own steps.
        button->setFocus();
        log.clear();
    }

    QStringList log; // before the widgets: closing the window sends them a last FocusOut
    // The window is the parent of the widgets below and deletes them; the pointers own nothing.
    QWidget window;
    Edit* first = nullptr;
    Edit* second = nullptr;
    Button* button = nullptr;
    ComboBox* combo = nullptr;
    CheckBox* check = nullptr;
};

TEST_F(ToolkitTest, EditChangesOnTypingAndOnADifferentTextFromCode) {
    first->setText(QStringLiteral("1000"));
    // Writing the same text again is no change, so "first change 1000" is logged once. Backspace
    // then leaves 100, and typing 5 makes 1005, each with its own entry.
    first->setText(QStringLiteral("1000"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Backspace);
    QTest::keyClicks(first, QStringLiteral("5"));
    EXPECT_EQ(log, QStringList({"first change 1000", "first change 100", "first change 1005"}));
}

TEST_F(ToolkitTest, ComboChangesOnlyOnTheUsersChoice) {
    combo->setCurrentIndex(1);
    // Both calls really change the index, and neither may be logged. The combo ends on Sine again,
    // so the Down key below has Square to move to.
    combo->setCurrentIndex(0);
    EXPECT_TRUE(log.isEmpty());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(log, QStringList({"combo change Square"}));
}

TEST_F(ToolkitTest, CheckBoxClicksOnEveryChangeOfStateAlsoFromCode) {
    check->setChecked(true);
    // The box is already checked, so this call logs nothing. The first call and the mouse click,
    // which unchecks it, give the two entries.
    check->setChecked(true);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(log, QStringList({"check click", "check click"}));
    EXPECT_FALSE(check->isChecked());
}

TEST_F(ToolkitTest, ExitOfTheFocusedEditComesBeforeTheClickThatMovesTheFocus) {
    first->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    // Taking the focus back from the button logs nothing, so the second pair of entries comes from
    // the click into the other edit alone.
    first->setFocus();
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(log, QStringList({"first exit", "button click", "first exit", "second click"}));
}

TEST_F(ToolkitTest, ClickIntoAnEditIsAClickButTabbingIntoItIsNot) {
    second->setFocus();
    // Tab order follows the order of creation, so Backtab from the second edit lands in the first.
    // The single log entry then belongs to the mouse click, although the edit had the focus before
    // it.
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_TRUE(first->hasFocus());
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(log, QStringList({"first click"}));
}

TEST_F(ToolkitTest, EnterPressesTheDefaultButtonOrTheFocusedButton) {
    auto* other = new Button(QStringLiteral("Other"), &window);
    other->OnClick = [this] { log << QStringLiteral("other click"); };
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden button could not take the focus.
    other->show();
    new DefaultButton(&window, button);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    // Return and the keypad's Enter count alike. The two button clicks are logged with no "first
    // exit" between them, so pressing the default button by key leaves the focus in the edit.
    QTest::keyClick(first, Qt::Key_Enter);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    // With the default button disabled, the last Return must do nothing: the expected list ends
    // with the other button's click.
    button->setEnabled(false);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(log, QStringList({"button click", "button click", "first exit", "other click"}));
}

TEST_F(ToolkitTest, RightClickOnAButtonWithAPopupMenuOpensIt) {
    QMenu menu;
    menu.addAction(QStringLiteral("Store"));
    button->SetPopupMenu(&menu);
    // Through the window, as the platform delivers it, so that Qt makes the context menu event.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      button->mapTo(&window, button->rect().center()));
    // The menu may open in a later event, hence the wait. The empty log shows that a right click
    // does not count as a click of the button.
    EXPECT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    EXPECT_TRUE(log.isEmpty());
    menu.close();
}

TEST_F(ToolkitTest, PageControlChangesOnlyWhenTheUserSwitches) {
    PageControl pages(&window);
    pages.addTab(new QWidget, QStringLiteral("Constant Tone"));
    pages.addTab(new QWidget, QStringLiteral("Sweep"));
    pages.setGeometry(150, 10, 200, 150);
    pages.show();
    // The handler is set after the tabs are added, since adding the first tab already makes it the
    // current one. Only the later switches can reach the log.
    pages.OnChange = [&] { log << QStringLiteral("page change"); };
    pages.SetActivePage(1);
    // This returns to the first page, so the click on the Sweep tab is a real change and not a
    // click on the current page.
    pages.SetActivePage(0);
    EXPECT_TRUE(log.isEmpty());
    const QRect sweepTab = pages.tabBar()->tabRect(1);
    QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, sweepTab.center());
    EXPECT_EQ(log, QStringList({"page change"}));
    EXPECT_EQ(pages.currentIndex(), 1);
}

// An up-down on `first`, with its OnChanging logged together with the edit's text at that time.
class UpDownTest : public ToolkitTest {
protected:
    // The limits are 10 and 20000, the step is 100, and the start position equals the edit's text.
    // The log is emptied before the up-down is made, so if its constructor changed the text, the
    // tests' exact logs would show it.
    void SetUp() override {
        ToolkitTest::SetUp();
        first->setText(QStringLiteral("19900"));
        log.clear();
        upDown = new UpDown(&window, first, 10, 20000, 100, 19900);
        upDown->setGeometry(110, 10, 19, 24);
        upDown->show();
        // The handler answers through its reference argument. The text it logs is the one before
        // the step, which is how the tests tell that it runs first.
        upDown->OnChanging = [this](bool& allow) {
            log << "changing at " + first->text();
            allow = allowChange;
        };
    }

    UpDown* upDown = nullptr;
    bool allowChange = true;
};

TEST_F(UpDownTest, ArrowRunsOnChangingBeforeItStepsAndStopsAtMax) {
    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    // The first click went from 19900 to 20000. This one would pass the maximum, so OnChanging
    // still runs but the text does not change and no change is logged.
    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(log, QStringList({"changing at 19900", "first change 20000", "changing at 20000"}));
    EXPECT_EQ(upDown->Position(), 20000);
    EXPECT_EQ(first->text(), QStringLiteral("20000")); // no thousands separator
}

TEST_F(UpDownTest, UpAndDownKeysInTheEditStepAndStopAtMin) {
    first->setText(QStringLiteral("110"));
    log.clear();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Down);
    // The first Down took 110 to 10. Another step would give -90, below the minimum, so the edit
    // stays at 10 although OnChanging ran; Up then returns it to 110.
    QTest::keyClick(first, Qt::Key_Down);
    QTest::keyClick(first, Qt::Key_Up);
    EXPECT_EQ(log, QStringList({"changing at 110", "first change 10", "changing at 10",
                                "changing at 10", "first change 110"}));
}

TEST_F(UpDownTest, RefusedChangeLeavesPositionAndText) {
    // The handler is still asked once, but its refusal must stop both the position and the edit's
    // text from moving, so no "first change" follows.
    allowChange = false;
    QTest::mouseClick(upDown->DownArrow(), Qt::LeftButton);
    EXPECT_EQ(log, QStringList({"changing at 19900"}));
    EXPECT_EQ(upDown->Position(), 19900);
    EXPECT_EQ(first->text(), QStringLiteral("19900"));
}

TEST_F(UpDownTest, EditTakesAnyTextAndAStepStartsFromItsNumberOrTheLastPosition) {
    first->setFocus();
    first->selectAll();
    QTest::keyClicks(first, QStringLiteral("12ab"));
    EXPECT_EQ(first->text(), QStringLiteral("12ab"));
    // "12ab" is no number, so the step starts from the last position: 19900 - 100 = 19800. With
    // 440 in the edit, the next step starts from that text and gives 540, not 19900.
    QTest::mouseClick(upDown->DownArrow(), Qt::LeftButton);
    EXPECT_EQ(first->text(), QStringLiteral("19800"));
    first->setText(QStringLiteral("440"));
    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(first->text(), QStringLiteral("540"));
}

// A main window with a menu; the shortcuts work from its edit and from a tool window.
class ShortcutTest : public ::testing::Test {
protected:
    // Each action logs its own name, so the log shows which menu keys worked and in what order.
    // The name is copied into the handler, because the loop variable is gone by the time the
    // action is triggered.
    void SetUp() override {
        shortcuts = new MenuShortcuts(&main);
        QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
        for (auto [name, sequence] : {std::pair{"exit", QKeySequence(Qt::CTRL | Qt::Key_X)},
                                      std::pair{"save", QKeySequence(Qt::CTRL | Qt::Key_S)},
                                      std::pair{"tone", QKeySequence(Qt::CTRL | Qt::Key_T)},
                                      std::pair{"load", QKeySequence(Qt::CTRL | Qt::Key_L)},
                                      std::pair{"run", QKeySequence(Qt::CTRL | Qt::Key_R)},
                                      std::pair{"onoff", QKeySequence(Qt::Key_F5)}}) {
            QAction* action = file->addAction(QString::fromLatin1(name));
            shortcuts->Assign(action, sequence);
            QObject::connect(action, &QAction::triggered,
                             [this, text = QString::fromLatin1(name)] { log << text; });
        }
        edit = new Edit(&main);
        edit->setText(QStringLiteral("1000"));
        main.setCentralWidget(edit);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        edit->setFocus();
        // With the whole text selected, a Ctrl+X that reached the edit would empty it; the first
        // test relies on this.
        edit->selectAll();
    }

    QStringList log;
    QMainWindow main;
    MenuShortcuts* shortcuts = nullptr;
    Edit* edit = nullptr;
};

TEST_F(ShortcutTest, MenuKeysActBeforeTheEditSeesThem) {
    for (Qt::Key key : {Qt::Key_X, Qt::Key_S, Qt::Key_T, Qt::Key_L, Qt::Key_R}) {
        QTest::keyClick(edit, key, Qt::ControlModifier);
    }
    // Ctrl+C is not assigned to any action, so it adds nothing to the log and stays with the edit.
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(log, QStringList({"exit", "save", "tone", "load", "run", "onoff"}));
    EXPECT_EQ(edit->text(), QStringLiteral("1000")); // Ctrl+X did not cut
}

TEST_F(ShortcutTest, MenuKeysActFromAToolWindowButNotWhileTheMainWindowIsDisabled) {
    // The tool window has no parent, so nothing in the widget tree ties it to the main window
    // whose menu must answer its keys.
    QWidget tool(nullptr, Qt::Tool);
    auto* toolEdit = new QLineEdit(&tool);
    tool.show();
    tool.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    toolEdit->setFocus();
    QTest::keyClick(toolEdit, Qt::Key_F5);
    QTest::keyClick(toolEdit, Qt::Key_X, Qt::ControlModifier);
    // The log holds only the two earlier keys, so this second F5 must not trigger the action even
    // though the tool window itself is still enabled.
    main.setEnabled(false);
    QTest::keyClick(toolEdit, Qt::Key_F5);
    EXPECT_EQ(log, QStringList({"onoff", "exit"}));
}

TEST(Dispatch, ShowsTheErrorCaptionedWithTheTitleAndTheProgramGoesOn) {
    SetApplicationTitle(QStringLiteral("Kelvaro"));
    BoxAnswerer answerer;
    bool ranAfter = false;
    // The handlers run from a timer, inside the event loop that WaitFor turns, as real events do.
    // The first one shows a modal box, which the answerer has to close before the second can run.
    QTimer::singleShot(0, [&] {
        Dispatch([] { throw ConvertError("12ab"); });
        Dispatch([&] { ranAfter = true; });
    });
    ASSERT_TRUE(WaitFor([&] { return ranAfter; }));
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Kelvaro"));
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("'12ab' is not a valid integer value"));
    EXPECT_EQ(answerer.Boxes()[0].buttons, QStringList({"OK"}));
}

// Under a window manager that puts its buttons beside the caption, a box as narrow as Qt makes it
// shows "Ke…ro"; it is as wide as the caption needs, also after its text or caption changes. The
// width is the one Qt itself gives the box (its layout's minimum), so the box is never narrowed
// and widened again: a window manager may keep the narrow size of such a pair.
TEST(CaptionedMessageBoxTest, IsAtLeastAsWideAsItsCaptionNeeds) {
    for (const char* caption : {"Kelvaro", "Application Error"}) {
        const QString title = QString::fromLatin1(caption);
        CaptionedMessageBox box(QMessageBox::Critical, title, QStringLiteral("File not found"),
                                QMessageBox::Ok);
        box.show();
        EXPECT_GE(box.width(), CaptionedMessageBox::CaptionWidth(title)) << caption;
        EXPECT_GE(box.layout()->totalMinimumSize().width(),
                  CaptionedMessageBox::CaptionWidth(title))
            << caption;
        // A much shorter text makes the box lay itself out anew, and it must not shrink below its
        // caption.
        box.setText(QStringLiteral("?"));
        EXPECT_GE(box.width(), CaptionedMessageBox::CaptionWidth(title)) << caption;
        const QString longer = title + QStringLiteral(" of a longer caption");
        box.setWindowTitle(longer);
        // The width is polled because the box may take its new size only in a later event.
        ASSERT_TRUE(WaitFor([&] {
            return box.width() >= CaptionedMessageBox::CaptionWidth(longer);
        })) << caption;
        // The caption and four buttons of at least the caption's line.
        QFont font = box.font();
        font.setBold(true);
        const QFontMetrics metrics(font);
        // This checks the calculation itself, so that the comparisons above do not pass with a
        // width that is too small. With a line height of 16 pixels, it asks for the bold caption
        // plus 64.
        EXPECT_GE(CaptionedMessageBox::CaptionWidth(title),
                  metrics.horizontalAdvance(title) + 4 * metrics.height())
            << caption;
    }
}

TEST_F(ToolkitTest, ErrorOfAnEventCausedFromCodeEndsTheHandlerThatCausedIt) {
    SetApplicationTitle(QStringLiteral("Kelvaro"));
    BoxAnswerer answerer;
    first->OnChange = [] { throw ConvertError("5x"); };
    bool done = false;
    // Two handlers run in turn. In the first, the error comes from its own call, so the rest of
    // that handler is skipped. In the second, it comes from a separate event, so the handler goes
    // on. The log must therefore hold only the second handler's line.
    QTimer::singleShot(0, [&] {
        Dispatch([&] {
            first->setText(QStringLiteral("5x")); // its OnChange fails inside this handler
            log << QStringLiteral("went on after the write");
        });
        Dispatch([&] {
            // An event taken from the queue inside a handler fails on its own.
            QTimer::singleShot(0, [] { Dispatch([] { throw ConvertError("queued"); }); });
            // This object stays in scope for the whole wait, during which the outer Dispatch is
            // still active and the timer's event is delivered inside it.
            QueuedEvents queued;
            // The count is 2 because the box of the first handler is already among those seen.
            EXPECT_TRUE(WaitFor([&] { return answerer.Boxes().size() == 2; }));
            log << QStringLiteral("went on after the queued event");
        });
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(log, QStringList({"went on after the queued event"}));
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[0].text, QStringLiteral("'5x' is not a valid integer value"));
    EXPECT_EQ(answerer.Boxes()[1].text, QStringLiteral("'queued' is not a valid integer value"));
}

TEST(FileDialogTest, AppendsTheDefaultExtensionAndRemembersTheName) {
    ScriptedFileDialogs dialogs;
    FileDialog dialog{FileDialog::Kind::Save, QStringLiteral("pcm"), QStringLiteral("signal.pcm"),
                      QStringLiteral("PCM-Data|*.pcm")};
    // The answers are used up in order, one for each Execute. "/tmp/tone" has no extension and
    // gets ".pcm", the cancelled dialog leaves FileName as it was, and "/tmp/tone.raw" keeps the
    // extension it has.
    dialogs.Answer(QStringLiteral("/tmp/tone"));
    dialogs.Cancel();
    dialogs.Answer(QStringLiteral("/tmp/tone.raw"));
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/tone.pcm"));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/tone.pcm"));
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/tone.raw"));
    ASSERT_EQ(dialogs.Shown().size(), 3u);
    EXPECT_EQ(dialogs.Shown()[0].FileName, QStringLiteral("signal.pcm"));
    // The second dialog opens on the name the first one returned, with the extension already
    // added.
    EXPECT_EQ(dialogs.Shown()[1].FileName, QStringLiteral("/tmp/tone.pcm"));
}

TEST(FileDialogTest, FiltersBecomeQtNameFilters) {
    // "*.*" must become "*", because Qt takes the dot literally and would leave out names such as
    // README.
    EXPECT_EQ(NameFiltersOf(QStringLiteral("KVR Script|*.kvs|All Files|*.*")),
              QStringList({"KVR Script (*.kvs)", "All Files (*)"}));
}

// "All Files" in Qt's dialog lists every file of the folder, names without a dot too.
TEST(FileDialogTest, QtDialogsAllFilesListsNamesWithoutADot) {
    QTemporaryDir folder;
    const QStringList names = {"README", "script.kvs", "notes.txt", "Makefile"};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDialog dialog{FileDialog::Kind::Open,
                      {},
                      folder.filePath(QStringLiteral("script.kvs")),
                      QStringLiteral("KVR Script|*.kvs|All Files|*.*")};
    std::map<QString, QStringList> listed; // by filter
    // This counts only looks under the second filter that have not yet found all the files. At 20
    // ms a look, the viewer gives up after about two seconds, so a wrong filter fails the test
    // instead of hanging it.
    int looks = 0;
    QTimer viewer;
    viewer.setInterval(20);
    QObject::connect(&viewer, &QTimer::timeout, [&] {
        // Execute blocks in the dialog's own event loop, so the dialog can only be reached from a
        // timer. Until it is up, the cast gives null and the look is skipped.
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (fileDialog == nullptr) {
            return;
        }
        // The view is found by the object name it has inside Qt's own dialog, so this works only
        // while FileDialog uses that one and not the platform's.
        const auto* view = fileDialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        shown.sort();
        listed[fileDialog->selectedNameFilter()] = shown;
        // One entry means only the script filter has been listed. This look switches to the last
        // filter and returns, and the next look stores its names under "All Files".
        if (listed.size() == 1) {
            fileDialog->selectNameFilter(fileDialog->nameFilters().last());
        } else if (shown.size() == names.size() || ++looks == 100) {
            fileDialog->reject(); // the folder has been read, or it never shows them all
        }
    });
    viewer.start();
    // The viewer ends the dialog by rejecting it, so Execute reports false.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(listed[QStringLiteral("KVR Script (*.kvs)")], QStringList{"script.kvs"});
    // The sort is case-sensitive, which puts the names with capitals first.
    EXPECT_EQ(listed[QStringLiteral("All Files (*)")],
              QStringList({"Makefile", "README", "notes.txt", "script.kvs"}));
}

// Qt's dialog itself: a typed bare name onto an existing file is taken without a question.
TEST(FileDialogTest, QtDialogReplacesWithoutAskingAndAddsTheExtension) {
    QTemporaryDir folder;
    QFile existing(folder.filePath(QStringLiteral("tone.pcm")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    FileDialog dialog{FileDialog::Kind::Save, QStringLiteral("pcm"),
                      folder.filePath(QStringLiteral("signal.pcm")),
                      QStringLiteral("PCM-Data|*.pcm")};
    QStringList filters;
    QTimer typist;
    typist.setInterval(20);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        // If the dialog asked about replacing the file, the question box would be the active modal
        // widget. The cast would then give null, nobody would answer, and Execute would not
        // return.
        auto* fileDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (fileDialog == nullptr) {
            return;
        }
        filters = fileDialog->nameFilters();
        fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("tone"));
        // QFileDialog makes accept protected, while QDialog has it public. The call is virtual, so
        // the file dialog's own acceptance still runs, with its checks of the typed name.
        static_cast<QDialog*>(fileDialog)->accept();
    });
    typist.start();
    ASSERT_TRUE(dialog.Execute());
    // The bare name "tone" has to come back with the folder and ".pcm", which is the file that
    // already exists. Both paths are cleaned so that only a real difference counts.
    EXPECT_EQ(QDir::cleanPath(dialog.FileName),
              QDir::cleanPath(folder.filePath(QStringLiteral("tone.pcm"))));
    EXPECT_EQ(filters, QStringList({"PCM-Data (*.pcm)"}));
}

} // namespace
} // namespace kelvaro::ui
