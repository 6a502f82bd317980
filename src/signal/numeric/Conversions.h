// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvaro {

// The three ways the program reads numbers from the texts of its controls.

// Leading spaces, then an optional sign and decimal digits, or "$" and hexadecimal digits, and
// nothing after them, within the 32-bit signed range. Anything else raises ConvertError naming
// the whole text.
std::int32_t StrictInteger(std::string_view text);

// Never raises: leading spaces, an optional sign (or "$" for hexadecimal), then digits; reading
// stops at the first character that does not fit and keeps the signed number read so far. No
// digits give 0; a number beyond the 32-bit signed range saturates at its end.
std::int32_t LenientInteger(std::string_view text);

// The level in dB: leading spaces, then the longest prefix that is a decimal number (sign,
// digits, an optional point and fraction, an optional complete exponent); no digits give 0.
// Raises FloatOverflowError for a number beyond the extended range.
long double LenientDecimal(std::string_view text);

// Where LenientDecimal stops reading: the index of the first character that is not part of the
// number, or 0 when the text holds no number. The text is read whole when this is its size.
std::size_t LenientDecimalEnd(std::string_view text);

} // namespace kelvaro
