// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string_view>

namespace kelvaro::test_support {

// A new, empty folder of a test's own, `root`/`name`-XXXXXX, removed with everything in it when
// the object goes; also when a test has taken the owner's rights on folders inside it away.
class TemporaryFolder {
public:
    // Throws std::filesystem::filesystem_error when the folder cannot be made.
    explicit TemporaryFolder(std::string_view name, const std::filesystem::path& root =
                                                        std::filesystem::temp_directory_path());
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kelvaro::test_support
