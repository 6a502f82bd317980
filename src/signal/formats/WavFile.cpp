// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavFile.h"

#include "base/FileWriter.h"
#include "signal/numeric/ValueErrors.h"

#include <array>
#include <limits>

namespace kelvaro {

namespace {

// Builds a WAV header in memory and saves it in front of the samples. WavFileHeader picks one of
// three layouts (plain PCM, extensible PCM, float), checks the total size before writing a field,
// then appends the fields through Writer in file order. The sizes computed at its top must match
// the fields written below them.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The GUID of the PCM subformat, 00000001-0000-0010-8000-00aa00389b71, as it is stored.
constexpr std::array<std::uint8_t, 16> kPcmSubformat = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

class Writer {
public:
    // A four-letter literal has a fifth, terminating zero byte, which is left out.
    void Tag(const char (&tag)[5]) { bytes_.insert(bytes_.end(), tag, tag + 4); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void Raw(std::span<const std::uint8_t> raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    std::size_t Size() const { return bytes_.size(); }

private:
    void Little(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            // Lowest byte first whatever the machine's own order: 0x0102 becomes 02 01.
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> bytes_;
};

// Front left and right for two channels, front centre for one, the first ones in order beyond.
std::uint32_t SpeakerMask(std::uint16_t channels) {
    if (channels == 1) {
        return 0x4;
    }
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Three channels give (1
    // << 3) - 1 = 7.
    return channels >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << channels) - 1;
}

} // namespace

std::vector<std::uint8_t> WavFileHeader(const WavFormat& format, std::uint64_t dataBytes) {
    const bool extensible = !format.isFloat && (format.bits > 16 || format.channels > 2);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.channels * format.bits / 8);
    const std::uint32_t formatBytes = format.isFloat ? 18 : (extensible ? 40 : 16);
    const std::uint32_t factBytes = format.isFloat ? 12 : 0;
    // Counts what follows the RIFF tag and its size field, in 64 bits so that the check below sees
    // the true sum. Four data bytes of 16-bit stereo give 4 + 24 + 0 + 8 + 4 + 0 = 40, in a file
    // of 48.
    const std::uint64_t riffBytes =
        4 + (8 + formatBytes) + factBytes + 8 + dataBytes + dataBytes % 2;
    if (riffBytes > std::numeric_limits<std::uint32_t>::max()) {
        throw RangeError("A WAV file holds at most 4 GiB: the signal is too long for it");
    }
    Writer writer;
    writer.Tag("RIFF");
    writer.U32(static_cast<std::uint32_t>(riffBytes));
    writer.Tag("WAVE");
    writer.Tag("fmt ");
    writer.U32(formatBytes);
    writer.U16(format.isFloat ? kFormatFloat : (extensible ? kFormatExtensible : kFormatPcm));
    writer.U16(format.channels);
    writer.U32(format.rate);
    writer.U32(format.rate * blockAlign);
    writer.U16(blockAlign);
    writer.U16(format.bits);
    if (format.isFloat) {
        writer.U16(0);
        writer.Tag("fact");
        writer.U32(4);
        // The number of sample frames: 800 bytes of 32-bit stereo at 8 bytes a frame give 100.
        writer.U32(static_cast<std::uint32_t>(dataBytes / blockAlign));
    } else if (extensible) {
        // The bytes of extension that follow: 2 for the bits, 4 for the mask, 16 for the
        // subformat.
        writer.U16(22);
        writer.U16(format.bits);
        writer.U32(SpeakerMask(format.channels));
        writer.Raw(kPcmSubformat);
    }
    writer.Tag("data");
    // The pad byte is not counted here, though riffBytes includes it. The cast loses nothing, as
    // the larger riffBytes has passed the check.
    writer.U32(static_cast<std::uint32_t>(dataBytes));
    return writer.Take();
}

void SaveWavFile(const std::string& path, const WavFormat& format,
                 std::span<const std::uint8_t> samples) {
    // Built first, so a signal that is too long raises RangeError before the file is touched.
    const std::vector<std::uint8_t> header = WavFileHeader(format, samples.size());
    static constexpr std::uint8_t kPad[1] = {0};
    // Chunks take an even number of bytes, so the last span holds one zero for odd data and is
    // empty otherwise.
    ReplaceFile(path, {header, samples, std::span(kPad, samples.size() % 2)});
}

} // namespace kelvaro
