// SPDX-License-Identifier: GPL-3.0-or-later
// same-sound CAPTURE BLOCK:PASSES...
// Checks that a raw capture of 16-bit samples holds each block, played PASSES times over, in the
// order given, with nothing but silence before, between and after them. Each block is aligned on
// its first non-zero sample, so the silence a device adds around a stream does not matter, while
// one sample lost or changed does. Exits 0 when the capture matches, 1 (with the first
// difference on stderr) when it does not, 2 on a usage or file error.
#include "support/Repeats.h"
#include "support/Samples.h"

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    using namespace kelvaro::test_support;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CAPTURE BLOCK:PASSES...\n", argv[0]);
        return 2;
    }
    const std::optional<Samples> captured = ReadSamples(argv[1]);
    if (!captured) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::size_t position = 0;
    for (int argument = 2; argument < argc; ++argument) {
        const std::string segment = argv[argument];
        const std::size_t colon = segment.rfind(':');
        const std::optional<Samples> block =
            colon == std::string::npos ? std::nullopt : ReadSamples(segment.substr(0, colon));
        if (!block || block->empty()) {
            std::fprintf(stderr, "cannot read the block of %s\n", segment.c_str());
            return 2;
        }
        const std::size_t passes = std::stoul(segment.substr(colon + 1));
        const Repeats repeats = FindRepeats(*captured, position, *block);
        if (repeats.found != Repeats::Found::Aligned) {
            std::fprintf(stderr, "%s: not found after sample %zu of the capture\n", segment.c_str(),
                         position);
            return 1;
        }
        const std::size_t length = passes * block->size();
        if (repeats.start + length > captured->size()) {
            std::fprintf(stderr, "%s: the capture ends after %zu of its %zu samples\n",
                         segment.c_str(), captured->size() - repeats.start, length);
            return 1;
        }
        if (repeats.matching < length) {
            std::fprintf(stderr, "%s: %s\n", segment.c_str(),
                         FirstDifference(*captured, repeats, *block).c_str());
            return 1;
        }
        position = repeats.start + length;
    }
    if (EndOfSound(*captured) > position) {
        std::fprintf(stderr, "sound after the last block, from sample %zu on\n", position);
        return 1;
    }
    return 0;
}
