/*
 * Builds the header by moving one write cursor through a fixed array, so the order of the writer
 * calls is the byte layout and their widths must add up to kWavHeaderSize.
 */
#include "Wav.h"

#include "signal/numeric/ToneRequest.h"

#include <cstring>

namespace kelvaro::render {

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* out) : out_(out) {}
    // Takes four-character literals; their terminating zero is not copied.
    void Tag(const char (&tag)[5]) {
        std::memcpy(out_, tag, 4);
        out_ += 4;
    }
    void U16(std::uint16_t value) { Bytes(value, 2); }
    void U32(std::uint32_t value) { Bytes(value, 4); }

private:
    // Shifts put the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
    void Bytes(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            *out_++ = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    std::uint8_t* out_;
};

} // namespace

std::array<std::uint8_t, kWavHeaderSize> WavHeader(std::size_t dataBytes) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBitsPerSample = 16;
    constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    std::array<std::uint8_t, kWavHeaderSize> header{};
    LittleEndianWriter writer(header.data());
    writer.Tag("RIFF");
    // Counts what follows this field: 44 header bytes less the 8 written so far, plus the data.
    writer.U32(static_cast<std::uint32_t>(36 + dataBytes));
    writer.Tag("WAVE");
    writer.Tag("fmt ");
    // Size of the six fields up to the data tag: 2 + 2 + 4 + 4 + 2 + 2.
    writer.U32(16);
    writer.U16(1); // PCM
    writer.U16(kChannels);
    writer.U32(kSampleRate);
    writer.U32(kSampleRate * kBlockAlign);
    writer.U16(kBlockAlign);
    writer.U16(kBitsPerSample);
    writer.Tag("data");
    writer.U32(static_cast<std::uint32_t>(dataBytes));
    return header;
}

} // namespace kelvaro::render
