// SPDX-License-Identifier: GPL-3.0-or-later
// The about box, which holds the main window disabled while it is open, and the help message.
#include "UiTesting.h"
#include "ui/Application.h"
#include "ui/ProgramIcon.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaro::ui {
namespace {

using testing::BoxAnswerer;
using testing::WaitFor;

// Takes the web addresses that the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handlers are registered by scheme for the whole process, not for this object, so the
    // destructor gives the same three schemes back. Qt looks the slot up by the text "Open" when
    // an address is opened, so renaming the slot without this string would still compile but catch
    // nothing.
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
        }
    }
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https", "file"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    QList<QUrl> opened;

public slots:
    // Addresses are kept in order and with repeats, so a test that compares the whole list also
    // fails on an address opened once too often.
    void Open(const QUrl& url) { opened << url; }
};

class AboutBoxTest : public testing::WindowTest {
protected:
    // Opens the box through the menu command and returns once it is the active window, since keys
    // and focus checks depend on that. The ASSERT ends only this helper, so a test carries on
    // after a failure here.
    void Open() {
        Generator->About2->trigger();
        // The offscreen platform drops the activation of a window that belongs to another as
        // it is shown; a window manager gives it (tests/e2e/about-box-stays-above.sh).
        AboutBox->activateWindow();
        // Activation arrives through the event loop, so it is waited for and not read at once.
        ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == AboutBox; }));
    }
};

TEST_F(AboutBoxTest, OpensWithTheMainWindowDisabledAndEveryWayOfClosingEnablesIt) {
    // Each way has a name that is printed with a failing check, as the loop runs the same checks
    // for all three.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"OK", [] { QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton); }},
        {"Enter", [] { QTest::keyClick(AboutBox->OKButton, Qt::Key_Return); }},
        {"close box", [] { AboutBox->close(); }},
    };
    // The same box is opened again in each round, so a way that left the main window disabled or
    // the box unfit for reuse would show up here.
    for (const auto& [name, closeIt] : ways) {
        Open();
        EXPECT_FALSE(Generator->isEnabled()) << name;
        // The focus on OK is what lets a user close the box with Enter straight after it opens.
        EXPECT_TRUE(AboutBox->OKButton->hasFocus()) << name;
        closeIt();
        EXPECT_FALSE(AboutBox->isVisible()) << name;
        EXPECT_TRUE(Generator->isEnabled()) << name;
    }
}

TEST_F(AboutBoxTest, EscapeDoesNothingAndTheMenuKeysDoNotActWhileItIsOpen) {
    Open();
    QTest::keyClick(AboutBox->OKButton, Qt::Key_Escape);
    // Ctrl+X and F5 are sent while the box has the keyboard; the main window must stay visible and
    // its button must still read ON, as it does when no tone plays.
    QTest::keyClick(AboutBox->OKButton, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(AboutBox->OKButton, Qt::Key_F5);
    EXPECT_TRUE(AboutBox->isVisible());
    EXPECT_TRUE(Generator->isVisible());
    EXPECT_EQ(Generator->OnButton->text(), QStringLiteral("ON"));
}

TEST_F(AboutBoxTest, ShowsTheIconNameVersionAndLink) {
    EXPECT_EQ(AboutBox->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(AboutBox->ProductName->text(), QStringLiteral("Kelvaro"));
    EXPECT_EQ(AboutBox->Version->text(), QStringLiteral("Version 2.0"));
    EXPECT_EQ(AboutBox->OKButton->text(), QStringLiteral("OK"));
    EXPECT_FALSE(AboutBox->ProgramIcon->pixmap().isNull());
    EXPECT_FALSE(ProgramIcon().isNull());
    EXPECT_EQ(MakerPageAddress(), QStringLiteral(KELVARO_HOME_PAGE));
    // The label need only show the end of the address, so its text cannot serve as the address to
    // open; the click test checks that the whole one is used.
    EXPECT_TRUE(MakerPageAddress().endsWith(AboutBox->Label1->text()));
    EXPECT_TRUE(AboutBox->Label1->font().underline());
    EXPECT_EQ(AboutBox->Label1->cursor().shape(), Qt::PointingHandCursor);
    // A minimum and a maximum that both equal the size mean that the user cannot resize the box.
    EXPECT_EQ(AboutBox->size(), AboutBox->minimumSize());
    EXPECT_EQ(AboutBox->size(), AboutBox->maximumSize());
}

TEST_F(AboutBoxTest, ClickingTheLinkOpensTheWholeAddressAndLeavesTheBoxOpen) {
    // The catcher has to be in place before the click, or the desktop would be asked to open a
    // real page.
    UrlCatcher catcher;
    Open();
    QTest::mouseClick(AboutBox->Label1, Qt::LeftButton);
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl(QStringLiteral(KELVARO_HOME_PAGE))}));
    EXPECT_TRUE(AboutBox->isVisible());
    EXPECT_FALSE(Generator->isEnabled());
}

// The keyboard reaches the link with Tab and presses it with Space or Enter; a screen reader
// reads a link with its caption and presses it with its action.
TEST_F(AboutBoxTest, TheLinkIsReachedByTabAndPressedByKeysOrAScreenReader) {
    UrlCatcher catcher;
    Open();
    // Tab goes from OK to the link, and the Tab at the end goes from the link back to OK, so these
    // two are the only stops.
    QTest::keyClick(AboutBox->OKButton, Qt::Key_Tab);
    ASSERT_TRUE(AboutBox->Label1->hasFocus());
    QTest::keyClick(AboutBox->Label1, Qt::Key_Space);
    QTest::keyClick(AboutBox->Label1, Qt::Key_Return);
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(AboutBox->Label1);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), AboutBox->Label1->text());
    EXPECT_TRUE(link->state().focusable);
    // This is the third press, after Space and Return, hence the three equal pages expected below.
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    const QUrl page(QStringLiteral(KELVARO_HOME_PAGE));
    EXPECT_EQ(catcher.opened, QList<QUrl>({page, page, page}));
    EXPECT_TRUE(AboutBox->isVisible());
    QTest::keyClick(AboutBox->Label1, Qt::Key_Tab);
    EXPECT_TRUE(AboutBox->OKButton->hasFocus());
}

TEST_F(AboutBoxTest, HelpShowsTheHintMessageCaptionedWithTheTitle) {
    // The answerer is made before the command runs, and the box is already on its list when
    // trigger() returns, so nothing is waited for.
    BoxAnswerer answerer;
    Generator->Help1->trigger();
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].title, QStringLiteral("Kelvaro"));
    // The text ends in a space, which is part of the comparison.
    EXPECT_EQ(answerer.Boxes()[0].text,
              QStringLiteral("Please move the mouse over the feature in question, and a pop up "
                             "hint will appear! "));
    EXPECT_EQ(answerer.Boxes()[0].buttons, QStringList({"OK"}));
}

} // namespace
} // namespace kelvaro::ui

#include "AboutBoxTest.moc"
