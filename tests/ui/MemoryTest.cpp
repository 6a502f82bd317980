// SPDX-License-Identifier: GPL-3.0-or-later
// The memory slots from the window: the start-up fill, store and recall from the buttons, their
// pop-up menus and the Tools menu, and the preset files saved and loaded through the File menu.
#include "UiTesting.h"
#include "signal/formats/PresetFile.h"
#include "signal/formats/TextFile.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace kelvaro::ui {
namespace {

// The sweep settings of one slot as the controls show them.
struct Controls {
    // Kept as texts because a slot stores what was typed, which need not be a number.
    QString start, end, duration, amplitude;
    int waveForm;
    bool loop;

    // Compares member by member, so a recall counts as right only if the six settings all match.
    bool operator==(const Controls&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print readable values when a
// comparison fails.
void PrintTo(const Controls& c, std::ostream* out) {
    *out << '{' << c.start.toStdString() << ", " << c.end.toStdString() << ", "
         << c.duration.toStdString() << ", " << c.amplitude.toStdString() << ", " << c.waveForm
         << ", " << c.loop << '}';
}

class MemoryTest : public testing::MainWindowTest {
protected:
    // Writes to the controls only and leaves the slots alone, so a test has to trigger a store
    // before a slot changes. A waveform of -1 clears the selection.
    void Set(const Controls& c) {
        window->fInit->setText(c.start);
        window->fFinal->setText(c.end);
        window->Duration->setText(c.duration);
        window->Amplitude->setText(c.amplitude);
        window->WaveForm->setCurrentIndex(c.waveForm);
        window->Loop->setChecked(c.loop);
    }
    Controls Shown() const {
        return {
            window->fInit->text(),     window->fFinal->text(),           window->Duration->text(),
            window->Amplitude->text(), window->WaveForm->currentIndex(), window->Loop->isChecked()};
    }
    // The answer is queued first because the command asks for the file name while trigger is still
    // running. Load follows the same order.
    void Save(const QString& path) {
        dialogs.Answer(path);
        window->SaveSweepSettingsAs1->trigger();
    }
    void Load(const QString& path) {
        dialogs.Answer(path);
        window->LoadSweepSettings1->trigger();
    }
    // Loop must be on, as a timed tone would keep OnButtonClick from returning until it ended. The
    // ASSERT leaves only this helper, not the calling test.
    void StartLoopedTone() {
        window->Loop->setChecked(true);
        window->OnButtonClick();
        ASSERT_TRUE(window->Playing);
    }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : answerer.Boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }
};

// Six lines per slot: start, end, duration, amplitude, waveform and loop, where -1 stands for on.
// With line ends that is 5 + 7 + 3 + 3 + 3 + 4 = 25 bytes, so 100 for four slots.
const QByteArray kStartupFile = QByteArray("100\r\n10000\r\n3\r\n0\r\n0\r\n-1\r\n").repeated(4);

TEST_F(MemoryTest, StartupFillsAllFourSlotsWithTheSweepPageValues) {
    const MemoryRecord startup{"100", "10000", "3", "0", 0, true};
    for (const MemoryRecord& slot : window->Memories) {
        EXPECT_EQ(slot, startup);
    }
    // The name is given without an extension and read back with .kvr, so this also covers the
    // default extension being added.
    Save(PathOf("startup"));
    EXPECT_EQ(Read(PathOf("startup.kvr")), kStartupFile);
    EXPECT_EQ(kStartupFile.size(), 100);
}

TEST_F(MemoryTest, EachStoreCommandFillsOnlyItsSlotAndEachRecallCommandShowsIt) {
    struct Row {
        int slot;
        QAction* popupStore;
        Qt::Key key;
        Button* button;
    };
    const Row rows[] = {{1, window->Store, Qt::Key_F1, window->Mem1},
                        {2, window->Store2, Qt::Key_F2, window->Mem2},
                        {3, window->Store3, Qt::Key_F3, window->Memory3},
                        {4, window->Store4, Qt::Key_F4, window->Memory4}};
    // Gives each slot its own values, with the variant changing only the start. Slot 3, variant 1
    // is 601, 5003, 3, -3, waveform 1, loop off; slot 1 gets waveform -1, no selection.
    auto valuesOf = [](int slot, int variant) {
        return Controls{QString::number(200 * slot + variant),
                        QString::number(5000 + slot),
                        QString::number(slot),
                        QString::number(-slot),
                        slot - 2,
                        slot % 2 == 0};
    };
    for (const Row& row : rows) {
        // Stored once from the pop-up menu, once by Shift+F1 to F4, which must win.
        Set(valuesOf(row.slot, 0));
        row.popupStore->trigger();
        // Slots are numbered from 1 in the commands and from 0 in the array.
        EXPECT_EQ(window->Memories[static_cast<std::size_t>(row.slot - 1)].StartFreqText,
                  valuesOf(row.slot, 0).start.toStdString());
        Set(valuesOf(row.slot, 1));
        QTest::keyClick(window, row.key, Qt::ShiftModifier);
    }
    // Recalling starts only after the four slots have been stored, so a store that also wrote into
    // a neighbour would show up here.
    for (const Row& row : rows) {
        // Starts from the Constant page, so the recall itself has to bring the Sweep page to the
        // front.
        window->SignalType->SetActivePage(0);
        Set({"1", "2", "3", "4", 0, false});
        QTest::keyClick(window, row.key);
        EXPECT_EQ(Shown(), valuesOf(row.slot, 1)) << "F" << row.slot;
        EXPECT_EQ(window->SignalType->currentWidget(), window->Sweep);

        // Overwrites what the key recalled, so that the button has to fill the controls on its
        // own.
        Set({"1", "2", "3", "4", 0, false});
        QTest::mouseClick(row.button, Qt::LeftButton);
        EXPECT_EQ(Shown(), valuesOf(row.slot, 1)) << "button " << row.slot;
    }
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(MemoryTest, OddTextsSurviveStoreSaveLoadAndRecallByteForByte) {
    // Empty, blanks, words, 8-bit characters and a tab; no waveform and every loop state.
    const QByteArray file = QByteArray("\r\n \r\n  x \r\nabc\r\n-1\r\n0\r\n") +
                            "\xE9t\xE9\r\n\xFF\xA0\r\n\t3\r\n-0.5\r\n2\r\n-1\r\n" +
                            "$10\r\n1e3\r\n\x80\r\n\r\n1\r\n0\r\n" +
                            "100\r\n10000\r\n3\r\n0\r\n0\r\n-1\r\n";
    Write(PathOf("odd.kvr"), file);
    Load(PathOf("odd.kvr"));
    ASSERT_TRUE(answerer.Boxes().empty());
    // A single E9 byte is not valid UTF-8, so the text must be carried one byte to one character
    // to come through unchanged.
    EXPECT_EQ(window->Memories[1].StartFreqText, "\xE9t\xE9");

    // Each slot through the controls and back into an emptied slot.
    const Memories loaded = window->Memories;
    Memories through;
    for (std::size_t slot = 1; slot <= 4; ++slot) {
        // The pass before emptied the slots, so the loaded ones are put back before the next key
        // recalls from them.
        window->Memories = loaded;
        QTest::keyClick(window, Qt::Key(Qt::Key_F1 + slot - 1));
        // With the slots emptied, whatever the store writes next can have come only from the
        // controls.
        window->Memories = {};
        QTest::keyClick(window, Qt::Key(Qt::Key_F1 + slot - 1), Qt::ShiftModifier);
        through[slot - 1] = window->Memories[slot - 1];
    }
    EXPECT_EQ(through, loaded);
    window->Memories = through;
    Save(PathOf("again.kvr"));
    EXPECT_EQ(Read(PathOf("again.kvr")), file);
    EXPECT_TRUE(answerer.Boxes().empty());
}

// The edits hold a slot's text whole, far beyond the 32767 characters of Qt's default limit.
TEST_F(MemoryTest, TextsLongerThanQtsEditLimitSurviveRecallAndStore) {
    MemoryRecord& slot = window->Memories[0];
    slot.StartFreqText = std::string(100000, '7');
    // 32768 characters is just one more than Qt's default limit lets through.
    slot.EndFreqText = std::string(32768, '\xE9');
    slot.DurationText = std::string(40000, ' ') + "3";
    slot.AmplitudeText = "-" + std::string(70000, '0');
    // A copy is needed, as slot is a reference to the record that is emptied further down.
    const MemoryRecord stored = slot;
    QTest::keyClick(window, Qt::Key_F1);
    EXPECT_EQ(window->fInit->text().size(), 100000);
    window->Memories[0] = {};
    QTest::keyClick(window, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(window->Memories[0], stored);
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(MemoryTest, LoadingChangesOnlyTheSlotsAndAFailedLoadChangesNothing) {
    Set({"123", "456", "7", "-8", 2, false});
    const Memories before = window->Memories;
    const Controls shown = Shown();

    // The first three slots are good; the fourth's loop line is a word.
    const QByteArray good = QByteArray("1\r\n2\r\n3\r\n4\r\n1\r\n0\r\n").repeated(3);
    // The fault comes in the very last line, after three complete slots, so the load may replace
    // the slots only once the whole file has been read.
    Write(PathOf("bad.kvr"), good + "5\r\n6\r\n7\r\n8\r\n1\r\nTrue\r\n");
    Load(PathOf("bad.kvr"));
    Load(PathOf("missing.kvr"));
    // A field longer than any setting is refused, and the slots before it are not taken either.
    Write(PathOf("long.kvr"), good + QByteArray(kLongestTextLine + 1, '7') + "\r\n");
    Load(PathOf("long.kvr"));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Invalid numeric input", "File not found",
                                                "Invalid numeric input"}));
    // Compared after three failed loads of different kinds, so none of them may leave even a
    // single slot changed.
    EXPECT_EQ(window->Memories, before);

    Write(PathOf("good.kvr"), good + "5\r\n6\r\n7\r\n8\r\n1\r\n5\r\n");
    Load(PathOf("good.kvr"));
    // The loop line of this slot is 5 and counts as on, so it is not only -1 that means true.
    EXPECT_EQ(window->Memories[3], (MemoryRecord{"5", "6", "7", "8", 1, true}));
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(answerer.Boxes().size(), 3u);
}

TEST_F(MemoryTest, SaveAndLoadStopATone_CancelWritesAndReadsNothing) {
    for (const char* shortcut : {"save", "load"}) {
        StartLoopedTone();
        dialogs.Cancel();
        // The first letter of the word picks Ctrl+S or Ctrl+L.
        QTest::keyClick(window, shortcut[0] == 's' ? Qt::Key_S : Qt::Key_L, Qt::ControlModifier);
        // The tone stops even though the dialog was cancelled, so stopping does not depend on a
        // file being chosen.
        EXPECT_FALSE(window->Playing) << shortcut;
        EXPECT_EQ(window->OnButton->text(), QStringLiteral("ON"));
    }
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].DialogKind, FileDialog::Kind::Save);
    EXPECT_EQ(dialogs.Shown()[0].DefaultExt, QStringLiteral("kvr"));
    EXPECT_EQ(dialogs.Shown()[0].Filter, QStringLiteral("KVR presets|*.kvr"));
    EXPECT_EQ(dialogs.Shown()[1].DialogKind, FileDialog::Kind::Open);
    EXPECT_EQ(dialogs.Shown()[1].Filter, QStringLiteral("Kelvaro Presets|*.kvr"));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(answerer.Boxes().empty());
}

TEST_F(MemoryTest, AFailedSaveShowsItsErrorAndLeavesNoPartialFile) {
    // A folder already has the name of the file to be saved, so the save cannot put a file there.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.kvr")));
    Save(PathOf("taken.kvr"));
    Save(PathOf("missing/folder.kvr"));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"File access denied", "Invalid filename"}));
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[1].title, QStringLiteral("Kelvaro"));
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"taken.kvr"});
}

// A FIFO or a device (through a link, as the dialog adds the extension) picked in the dialog is
// refused at once, and the longest name saves.
TEST_F(MemoryTest, SpecialFilesAreRefusedAndTheLongestNameSaves) {
    const Memories before = window->Memories;
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // load that simply opened it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo.kvr")).constData(), 0644), 0);
    Load(PathOf("fifo.kvr"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), PathOf("zero.kvr")));
    Load(PathOf("zero.kvr"));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"File access denied", "File access denied"}));
    EXPECT_EQ(window->Memories, before);

    // 251 letters and the four of ".kvr" make 255, the usual limit for a file name on Linux, which
    // leaves no room for a temporary name made by lengthening it.
    const QString longest = PathOf((std::string(251, 'k') + ".kvr").c_str());
    Save(longest);
    EXPECT_EQ(answerer.Boxes().size(), 2u);
    // 100 bytes is the size of the four start-up slots, which the refused loads have left in
    // place.
    EXPECT_EQ(QFile(longest).size(), 100);
}

TEST_F(MemoryTest, RecallFromTheConstantPageHidesTheSliderWindowAsAPageSwitchDoes) {
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(FreqPopup->isVisible());
    QTest::keyClick(window, Qt::Key_F2);
    EXPECT_EQ(window->SignalType->currentWidget(), window->Sweep);
    EXPECT_FALSE(FreqPopup->isVisible());
    // The menu item stays checked although the window is hidden, so the check mark records the
    // user's choice and not what is visible.
    EXPECT_TRUE(window->FreqSlider1->isChecked());
}

TEST_F(MemoryTest, RecallWhileATonePlaysRetunesItOnTheSweepPage) {
    // These settings go into slot 3 and are then replaced in the controls, so the tone starts with
    // other values than the recall will bring.
    Set({"300", "600", "2", "-10", 1, true});
    QTest::keyClick(window, Qt::Key_F3, Qt::ShiftModifier);
    Set({"100", "10000", "3", "0", 0, true});
    window->SignalType->SetActivePage(0);
    StartLoopedTone();
    ASSERT_EQ(window->SignalStream->Size(), 88200u); // one second of the steady tone

    QTest::keyClick(window, Qt::Key_F3);
    EXPECT_TRUE(window->Playing);
    EXPECT_EQ(window->SignalType->currentWidget(), window->Sweep);
    // The recall exchanges the signal while the tone plays, so the stream is checked before its
    // size is read.
    ASSERT_NE(window->SignalStream, nullptr);
    EXPECT_EQ(window->SignalStream->Size(), 2u * 88200u); // the recalled two-second sweep
    // A looped tone does not end by itself, so the test has to stop it.
    window->StopTone();
    EXPECT_TRUE(answerer.Boxes().empty());
}

} // namespace
} // namespace kelvaro::ui
