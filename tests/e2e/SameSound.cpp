// same-sound CAPTURE BLOCK:PASSES...
// Checks that a raw capture of 16-bit samples holds each block, played PASSES times over, in the
// order given, with nothing but silence before, between and after them. Each block is aligned on
// its first non-zero sample, so the silence a device adds around a stream does not matter, while
// one sample lost or changed does. Exits 0 when the capture matches, 1 (with the first
// difference on stderr) when it does not, 2 on a usage or file error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

bool Read(const std::string& file, Samples& samples) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return true;
}

bool IsSound(std::int16_t sample) {
    return sample != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CAPTURE BLOCK:PASSES...\n", argv[0]);
        return 2;
    }
    Samples captured;
    if (!Read(argv[1], captured)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::size_t position = 0;
    for (int argument = 2; argument < argc; ++argument) {
        const std::string segment = argv[argument];
        const std::size_t colon = segment.rfind(':');
        Samples block;
        if (colon == std::string::npos || !Read(segment.substr(0, colon), block) || block.empty()) {
            std::fprintf(stderr, "cannot read the block of %s\n", segment.c_str());
            return 2;
        }
        const std::size_t passes = std::stoul(segment.substr(colon + 1));
        const std::size_t lead = static_cast<std::size_t>(
            std::find_if(block.begin(), block.end(), IsSound) - block.begin());
        const std::size_t first = static_cast<std::size_t>(
            std::find_if(captured.begin() + static_cast<std::ptrdiff_t>(position), captured.end(),
                         IsSound) -
            captured.begin());
        if (first == captured.size() || first < position + lead) {
            std::fprintf(stderr, "%s: not found after sample %zu of the capture\n", segment.c_str(),
                         position);
            return 1;
        }
        const std::size_t start = first - lead;
        const std::size_t length = passes * block.size();
        if (start + length > captured.size()) {
            std::fprintf(stderr, "%s: the capture ends after %zu of its %zu samples\n",
                         segment.c_str(), captured.size() - start, length);
            return 1;
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (captured[start + i] != block[i % block.size()]) {
                std::fprintf(stderr, "%s: sample %zu (pass %zu, sample %zu) is %d, not %d\n",
                             segment.c_str(), i, i / block.size(), i % block.size(),
                             captured[start + i], block[i % block.size()]);
                return 1;
            }
        }
        position = start + length;
    }
    if (std::any_of(captured.begin() + static_cast<std::ptrdiff_t>(position), captured.end(),
                    IsSound)) {
        std::fprintf(stderr, "sound after the last block, from sample %zu on\n", position);
        return 1;
    }
    return 0;
}
