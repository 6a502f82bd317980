// SPDX-License-Identifier: GPL-3.0-or-later
#include "MimeDatabase.h"

#include "base/InputFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

namespace kelvaro::shell {

namespace {

// A file of the database that is missing or cannot be read maps nothing.
std::string ReadWhole(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const FileReadFailure&) {
        return "";
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The fields of a line split at colons.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ':');) {
        fields.push_back(field);
    }
    return fields;
}

// globs2 lines are "weight:type:glob[:flags]", globs lines "type:glob"; a glob matches without
// regard to case unless its flags hold "cs".
bool GlobsFileMaps(const std::string& text, std::size_t globField, const std::string& glob) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() <= globField || fields[globField - 1].empty()) {
            continue;
        }
        const bool caseSensitive =
            fields.size() > globField + 1 && fields[globField + 1].find("cs") != std::string::npos;
        if ((caseSensitive ? fields[globField] : Lower(fields[globField])) == glob) {
            return true;
        }
    }
    return false;
}

// The cache's reverse suffix tree: nodes of three big-endian 32-bit words (character, number of
// children, offset of the first child), children sorted by character; a child whose character
// is 0 is a leaf that names a type for the suffix read so far. Every offset is checked against
// the file, so a damaged cache maps nothing rather than being read out of bounds.
class MimeCache {
public:
    explicit MimeCache(std::string bytes) : bytes_(std::move(bytes)) {}

    bool MapsSuffix(const std::string& suffix) const {
        constexpr std::uint32_t kMajorVersion = 1;
        constexpr std::size_t kReverseSuffixTreeOffset = 16;
        const auto major = Word(0);
        const auto tree = Word(kReverseSuffixTreeOffset);
        if (!major || (*major >> 16) != kMajorVersion || !tree) {
            return false;
        }
        std::optional<std::uint32_t> count = Word(*tree);
        std::optional<std::uint32_t> first = Word(*tree + 4);
        for (auto c = suffix.rbegin(); c != suffix.rend(); ++c) {
            const auto node = Child(count, first, static_cast<unsigned char>(*c));
            if (!node) {
                return false;
            }
            count = Word(*node + 4);
            first = Word(*node + 8);
        }
        return Child(count, first, 0).has_value();
    }

private:
    std::optional<std::uint32_t> Word(std::uint64_t offset) const {
        if (offset + 4 > bytes_.size()) {
            return std::nullopt;
        }
        std::uint32_t word = 0;
        for (std::uint64_t i = offset; i < offset + 4; ++i) {
            word = word << 8 | static_cast<unsigned char>(bytes_[i]);
        }
        return word;
    }

    // The offset of the child whose character is `character`, among `count` nodes from `first`.
    std::optional<std::uint32_t> Child(std::optional<std::uint32_t> count,
                                       std::optional<std::uint32_t> first,
                                       std::uint32_t character) const {
        if (!count || !first || *count > bytes_.size() / 12) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < *count; ++i) {
            const std::uint64_t node = *first + std::uint64_t{12} * i;
            const auto nodeCharacter = Word(node);
            if (!nodeCharacter || !Word(node + 8)) {
                return std::nullopt;
            }
            if (*nodeCharacter == character) {
                return static_cast<std::uint32_t>(node);
            }
        }
        return std::nullopt;
    }

    std::string bytes_;
};

} // namespace

bool MimeDatabaseMapsSuffix(const std::string& mimeFolder, const std::string& suffix) {
    const std::string glob = "*" + suffix;
    return MimeCache(ReadWhole(mimeFolder + "/mime.cache")).MapsSuffix(suffix) ||
           GlobsFileMaps(ReadWhole(mimeFolder + "/globs2"), 2, glob) ||
           GlobsFileMaps(ReadWhole(mimeFolder + "/globs"), 1, glob);
}

} // namespace kelvaro::shell
