// SPDX-License-Identifier: GPL-3.0-or-later
// The settings folder at start when it cannot be opened: the defaults are used, and nothing of
// the user's is lost, whatever the error.

#include "shell/SettingsKey.h"

#include "OpenFaults.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kelvaro::shell {
namespace {

namespace fs = std::filesystem;

TEST(SettingsKey, AnErrorOpeningTheFolderUsesTheDefaultsAndRemovesOnlyAnEmptyFolder) {
    const test_support::TemporaryFolder temporary{"kelvaro-settings"};
    ::setenv("XDG_CONFIG_HOME", temporary.path().c_str(), 1);
    const fs::path folder = temporary.path() / "KVR";
    const struct {
        int error;
        bool usersFile;
        bool kept;
    } rows[] = {
        // Errors of the moment: nothing is removed, not even an empty folder.
        {EMFILE, true, true},
        {ENFILE, true, true},
        {ENOMEM, true, true},
        {EIO, true, true},
        {EINTR, true, true},
        {EMFILE, false, true},
        // A damaged folder goes only when it holds nothing.
        {EUCLEAN, true, true},
        {EUCLEAN, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(std::strerror(row.error)) + (row.usersFile ? ", a file" : ""));
        fs::create_directory(folder);
        if (row.usersFile) {
            std::ofstream(folder / "notes.txt") << "the user's";
        }
        {
            const test_support::OpenFault fault(folder.string(), row.error);
            EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Reset);
        }
        EXPECT_EQ(fs::is_directory(folder), row.kept);
        EXPECT_EQ(fs::exists(folder / "notes.txt"), row.usersFile);
        if (row.kept) {
            EXPECT_EQ(OpenSettingsKey(), SettingsKeyOpening::Opened);
        }
        fs::remove_all(folder);
    }
}

} // namespace
} // namespace kelvaro::shell
