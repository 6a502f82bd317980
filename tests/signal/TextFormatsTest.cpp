// SPDX-License-Identifier: GPL-3.0-or-later
// The text files of the program: the reading rules, the preset file and the script line.

#include "FileTesting.h"
#include "signal/Errors.h"
#include "signal/formats/PresetFile.h"
#include "signal/formats/ScriptLine.h"
#include "signal/formats/TextFile.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

// Feeds literal text to the reader, the preset functions and the script splitter and checks the
// exact fields or error messages that come back. TextReader is tested first, since its rules for
// line ends, integers and long lines show again in what ParsePresetFile accepts. OddMemories
// supplies the records for the format, round-trip and disk tests. Order matters within a test: a
// TextReader moves on with each call, and the Tokens array carries its contents from one
// SplitScriptLine call to the next.
TEST(TextReader, LinesEndAtCarriageReturnsLineFeedsOrBoth) {
    TextReader reader("a\r\nb\rc\nd\n\re\r\n\r\n");
    // A carriage return and line feed in this order are one end, but the reverse order is two,
    // hence the empty line between d and e. The last two empty strings are reads past the end of
    // the input.
    for (const char* expected : {"a", "b", "c", "d", "", "e", "", "", ""}) {
        EXPECT_EQ(reader.ReadLine(), expected);
    }
    EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReader, InputEndsAtCtrlZ) {
    // The hex escape stops at the o, which is no hex digit, so the text holds the byte 0x1A
    // followed by "o".
    TextReader reader(std::string_view("one\r\ntw\x1Ao\r\nthree\r\n"));
    EXPECT_EQ(reader.ReadLine(), "one");
    EXPECT_EQ(reader.ReadLine(), "tw");
    // The end marker works in the middle of a line too: what follows it, later lines included, is
    // never read, and further reads give empty lines and 0.
    EXPECT_EQ(reader.ReadLine(), "");
    EXPECT_EQ(reader.ReadInteger(), 0);
}

TEST(TextReader, IntegersSkipBlanksAndEmptyLinesAndStopAtTheWordsEnd) {
    TextReader reader(" \t\r\n\r\n  -12 rest\r\n$1F\r\n+7\tx\r\n");
    EXPECT_EQ(reader.ReadInteger(), -12);
    // ReadInteger stops behind the number and leaves the rest of the line. Without this call the
    // next read would meet "rest" and fail.
    reader.SkipLine();
    // A dollar sign starts a hexadecimal number: $1F is 31.
    EXPECT_EQ(reader.ReadInteger(), 31);
    reader.SkipLine();
    EXPECT_EQ(reader.ReadInteger(), 7);
    reader.SkipLine();
    EXPECT_EQ(reader.ReadInteger(), 0);
    // The whole word must be a number: a valid start such as 2a is not enough, and 99999999999
    // does not fit in 32 bits.
    for (const char* bad : {"2a", "True", "1.5", "-", "99999999999", "$G"}) {
        TextReader failing(bad);
        try {
            failing.ReadInteger();
            ADD_FAILURE() << bad;
        } catch (const InOutError& error) {
            EXPECT_STREQ(error.what(), "Invalid numeric input") << bad;
        }
    }
}

// Texts that a careless reader or writer would alter: empty, blank, with outer blanks or a tab,
// and with bytes above 0x7F. None contains a line end or the byte 0x1A, which could not survive a
// round trip.
Memories OddMemories() {
    Memories memories;
    memories[0] = {"100", "10000", "3", "0", 0, true};
    memories[1] = {"", " ", "abc", "-6 ", -1, false};
    memories[2] = {"\xE9\xFF\x80", "\t2000", "$10", "-37.5dB", 2, true};
    memories[3] = {"  20", "20000", "120", "", 1, false};
    return memories;
}

TEST(PresetFile, FormatIsSixLinesPerSlotWithCarriageReturnLineFeed) {
    Memories start;
    start.fill({"100", "10000", "3", "0", 0, true});
    const std::string text = FormatPresetFile(start);
    // Each slot takes 5 + 7 + 3 + 3 + 3 + 4 = 25 bytes, and there are four. A set loop flag is
    // written as -1, a cleared one as 0.
    EXPECT_EQ(text.size(), 100u);
    EXPECT_EQ(text.substr(0, 25), "100\r\n10000\r\n3\r\n0\r\n0\r\n-1\r\n");
    // The first slot ends at 25 and the next three lines take 2 + 3 + 5 bytes, so the level of the
    // second slot starts at 35.
    EXPECT_EQ(FormatPresetFile(OddMemories()).substr(35, 12), "-6 \r\n-1\r\n0\r\n");
}

TEST(PresetFile, RoundTripKeepsEveryByte) {
    const Memories memories = OddMemories();
    EXPECT_EQ(ParsePresetFile(FormatPresetFile(memories)), memories);
}

TEST(PresetFile, ReadingRules) {
    const MemoryRecord empty{};
    Memories allEmpty;
    // Missing lines read as empty texts and missing integers as 0, so even an empty file is a
    // valid preset.
    EXPECT_EQ(ParsePresetFile(""), allEmpty);

    // Line feeds alone end lines too.
    const Memories unix = ParsePresetFile("1\n2\n3\n4\n2\n5\n");
    EXPECT_EQ(unix[0], (MemoryRecord{"1", "2", "3", "4", 2, true}));
    EXPECT_EQ(unix[1], empty);

    // Any integer but 0 is a checked loop; a waveform line may carry more words.
    const Memories flags = ParsePresetFile("a\r\nb\r\nc\r\nd\r\n2 and more\r\n-5\r\n");
    EXPECT_EQ(flags[0], (MemoryRecord{"a", "b", "c", "d", 2, true}));

    // An empty line where the index belongs is passed over: the fields move up one line.
    const Memories shifted = ParsePresetFile("a\r\nb\r\nc\r\nd\r\n\r\n1\r\n0\r\nx\r\n");
    EXPECT_EQ(shifted[0], (MemoryRecord{"a", "b", "c", "d", 1, false}));
    // The integer read skips the empty line, so 1 becomes the index and 0 the loop flag, and x
    // already belongs to the next slot.
    EXPECT_EQ(shifted[1].StartFreqText, "x");

    // The flag must be a number; the word True is an error and not a set flag.
    EXPECT_THROW(ParsePresetFile("a\r\nb\r\nc\r\nd\r\n0\r\nTrue\r\n"), InOutError);
}

// Each test gets its own fixture and so its own temporary folder.
class PresetFileOnDisk : public testing::Test {
protected:
    static std::string MessageOf(const std::function<void()>& action) {
        return file_testing::MessageOf<InOutError>(action);
    }

    // Must stay above folder_, which is initialised from it; members are initialised in the order
    // of their declaration.
    const test_support::TemporaryFolder temporary_{"kelvaro-preset"};
    const fs::path folder_ = temporary_.path();
};

TEST_F(PresetFileOnDisk, SaveAndLoad) {
    const std::string path = (folder_ / "four.kvr").string();
    SavePresetFile(path, OddMemories());
    EXPECT_EQ(LoadPresetFile(path), OddMemories());
    // The bytes on disk are the formatted ones, with no line end converted.
    EXPECT_EQ(fs::file_size(path), FormatPresetFile(OddMemories()).size());
}

TEST_F(PresetFileOnDisk, ErrorsHaveTheirMessages) {
    const std::string folder = folder_.string();
    // A missing file in an existing folder, a missing folder and a folder in place of the file
    // each have their own message.
    EXPECT_EQ(MessageOf([&] { LoadPresetFile(folder + "/missing.kvr"); }), "File not found");
    EXPECT_EQ(MessageOf([&] { LoadPresetFile(folder + "/no/such.kvr"); }), "Invalid filename");
    EXPECT_EQ(MessageOf([&] { LoadPresetFile(folder); }), "File access denied");
    EXPECT_EQ(MessageOf([&] { SavePresetFile(folder + "/no/such.kvr", {}); }), "Invalid filename");

    const std::string readOnly = folder + "/readonly.kvr";
    std::ofstream(readOnly) << "old";
    fs::permissions(readOnly, fs::perms::owner_read);
    EXPECT_EQ(MessageOf([&] { SavePresetFile(readOnly, {}); }), "File access denied");
    // The refused save must leave the three old bytes, so the file may not be emptied before
    // access is certain.
    EXPECT_EQ(fs::file_size(readOnly), 3u);

    std::ofstream(folder + "/bad.kvr") << "1\r\n2\r\n3\r\n4\r\nx\r\n";
    EXPECT_EQ(MessageOf([&] { LoadPresetFile(folder + "/bad.kvr"); }), "Invalid numeric input");
}

// A line of the bound's length reads; one byte more is refused, and reading goes on after it.
TEST(TextReader, LinesLongerThanTheBoundAreRefusedAndPassedOver) {
    const std::string longest(kLongestTextLine, 'x');
    TextReader reader(longest + "\r\n" + longest + "y\r\nnext\r\n" + longest + "zz");
    EXPECT_EQ(reader.ReadLine(), longest);
    // An overlong line gives nullopt, which keeps it apart from an empty line, yet it is consumed
    // up to its end.
    EXPECT_EQ(reader.ReadLine(), std::nullopt);
    EXPECT_EQ(reader.ReadLine(), "next");
    EXPECT_FALSE(reader.SkipLine());
    EXPECT_TRUE(reader.AtEnd());

    // In a preset every line counts, the blanks before an integer and the rest of its line too.
    const std::string four = "1\r\n2\r\n3\r\n4\r\n";
    // In order: a text line, blanks before the index, an index whose second digit crosses the
    // bound, the words after an index, and a loop line of zero bytes without an end.
    const std::string refused[] = {
        longest + "7\r\n",
        four + std::string(kLongestTextLine, ' ') + "1\r\n0\r\n",
        four + std::string(kLongestTextLine - 1, ' ') + "12\r\n0\r\n",
        four + "1 " + longest + "\r\n0\r\n",
        four + "1\r\n" + std::string(kLongestTextLine + 1, '\0'),
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(file_testing::MessageOf<InOutError>([&] { ParsePresetFile(text); }),
                  "Invalid numeric input")
            << text.size();
    }
    // The accepted counterpart: both integer lines are exactly as long as the bound, (bound - 1) +
    // 1 and 2 + (bound - 2) bytes.
    const Memories read =
        ParsePresetFile(four + std::string(kLongestTextLine - 1, ' ') + "1\r\n1 " +
                        std::string(kLongestTextLine - 2, 'x') + "\r\n");
    EXPECT_EQ(read[0], (MemoryRecord{"1", "2", "3", "4", 1, true}));
}

TEST(ScriptLine, SplitsOnEveryBlankAndKeepsWhatALineDoesNotReach) {
    Tokens tokens;
    SplitScriptLine("tone 1000 2 -6 1", tokens);
    EXPECT_EQ(tokens, (Tokens{"tone", "1000", "2", "-6", "1", ""}));
    SplitScriptLine("tone 440", tokens);
    EXPECT_EQ(tokens, (Tokens{"tone", "440", "2", "-6", "1", ""}));
    // Two blanks enclose an empty token, so 440 moves to the third place while the later ones keep
    // their old values.
    SplitScriptLine("tone  440", tokens);
    EXPECT_EQ(tokens, (Tokens{"tone", "", "440", "-6", "1", ""}));
    SplitScriptLine(" tone", tokens);
    EXPECT_EQ(tokens[0], "");
    EXPECT_EQ(tokens[1], "tone");
    SplitScriptLine("delay\t2 ", tokens);
    // Only the space separates; the tab stays inside the token, and the trailing space makes the
    // second token empty.
    EXPECT_EQ(tokens[0], "delay\t2");
    EXPECT_EQ(tokens[1], "");
    SplitScriptLine("sweep 1 2 3 4 5 6 7 8", tokens);
    // Words beyond the sixth are dropped.
    EXPECT_EQ(tokens, (Tokens{"sweep", "1", "2", "3", "4", "5"}));
    SplitScriptLine("", tokens);
    // Even an empty line reaches the first token and clears it.
    EXPECT_EQ(tokens, (Tokens{"", "1", "2", "3", "4", "5"}));
}

} // namespace
} // namespace kelvaro
