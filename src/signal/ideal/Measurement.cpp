#include "Measurement.h"

#include "signal/numeric/ValueErrors.h"

namespace kelvaro::ideal {

RenderedSignal Render(const MeasurementSettings&) {
    throw RangeError("Measurement signals are not available yet");
}

std::vector<std::uint8_t> WavHeader(const PcmLayout&, std::uint64_t) {
    throw RangeError("WAV headers of this layout are not available yet");
}

} // namespace kelvaro::ideal
