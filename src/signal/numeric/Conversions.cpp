// SPDX-License-Identifier: GPL-3.0-or-later
#include "Conversions.h"

#include "ValueErrors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace kelvaro {

namespace {

// Reads integers and decimal numbers from the start of a text, in strict and lenient forms. Both
// integer readers share one scan and differ in what they do with its result: the strict one throws
// on anything left over or out of range, the lenient one clamps what was read. For decimals, a
// scan first settles where the number ends; LenientDecimalEnd returns that position, and
// LenientDecimal hands the same stretch to from_chars.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Far outside the 32-bit range, yet low enough that one more step, 2^40 x 16 + 15, fits easily in
// 64 bits. Further digits keep the value here, so a text of any length still counts as out of
// range.
constexpr std::int64_t kSaturated = std::int64_t{1} << 40;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<int> HexDigit(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

// Only the space character is skipped; a tab stops the count.
std::size_t SkipSpaces(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return i;
}

// An integer read from text[begin...] up to the first character that does not fit.
struct IntegerPrefix {
    std::int64_t magnitude = 0; // saturated beyond the 32-bit range
    bool negative = false;
    std::size_t digits = 0;
    std::size_t end = 0; // index of the first character not read
};

// A sign and the "$" of hexadecimal exclude each other: "$1F" gives 31, but "-$1F" stops at the
// "$" with no digits. The magnitude is 0 then too, so only the digit count tells it from a real
// zero.
IntegerPrefix ReadIntegerPrefix(std::string_view text) {
    IntegerPrefix result;
    std::size_t i = SkipSpaces(text);
    int base = 10;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    } else if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    for (; i < text.size(); ++i) {
        const std::optional<int> digit = base == 16         ? HexDigit(text[i])
                                         : IsDigit(text[i]) ? std::optional<int>(text[i] - '0')
                                                            : std::nullopt;
        if (!digit) {
            break;
        }
        result.magnitude = std::min(result.magnitude * base + *digit, kSaturated);
        ++result.digits;
    }
    result.end = i;
    return result;
}

std::int64_t SignedValue(const IntegerPrefix& prefix) {
    return prefix.negative ? -prefix.magnitude : prefix.magnitude;
}

} // namespace

// Leading spaces pass, while a trailing one leaves the scan short of the end and throws.
// "-2147483648" is accepted; "$FFFFFFFF" is 4294967295 and throws, since it does not wrap to -1.
std::int32_t StrictInteger(std::string_view text) {
    const IntegerPrefix prefix = ReadIntegerPrefix(text);
    const std::int64_t value = SignedValue(prefix);
    if (prefix.digits == 0 || prefix.end != text.size() || value < kInt32Min || value > kInt32Max) {
        throw ConvertError(std::string(text));
    }
    return static_cast<std::int32_t>(value);
}

// "12abc" gives 12, a text without digits 0, and "99999999999" 2147483647. The clamp works in 64
// bits, before the cast could lose anything.
std::int32_t LenientInteger(std::string_view text) {
    const IntegerPrefix prefix = ReadIntegerPrefix(text);
    return static_cast<std::int32_t>(std::clamp(SignedValue(prefix), kInt32Min, kInt32Max));
}

namespace {

// The number that LenientDecimal reads from the start of a text.
struct DecimalPrefix {
    std::size_t begin = 0;         // its first character, after the leading spaces
    std::size_t end = 0;           // the first character not read; `begin` when no number
    std::size_t integerStart = 0;  // the first digit before the point
    std::size_t integerDigits = 0; // digits before the point
    std::int64_t exponent = 0;     // the complete exponent read, saturated
};

// The end stays at the beginning until a digit has been found, so a lone sign or point reads as no
// number.
DecimalPrefix ReadDecimalPrefix(std::string_view text) {
    DecimalPrefix prefix;
    prefix.begin = SkipSpaces(text);
    prefix.end = prefix.begin;
    std::size_t i = prefix.begin;
    const auto skipDigits = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < text.size() && IsDigit(text[at])) {
            ++at;
        }
        return at - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    prefix.integerStart = i;
    std::size_t digits = skipDigits(i);
    prefix.integerDigits = digits;
    if (i < text.size() && text[i] == '.') {
        std::size_t fraction = i + 1;
        const std::size_t fractionDigits = skipDigits(fraction);
        // Digits on one side of the point are enough: "5." and ".5" are both numbers.
        if (digits + fractionDigits > 0) {
            digits += fractionDigits;
            i = fraction;
        }
    }
    if (digits == 0) {
        return prefix;
    }
    // The exponent belongs to the number only when it is complete.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t at = i + 1;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        const std::size_t exponentStart = at;
        // The position moves past the "e" only if a digit follows: "2e+" ends after the 2, "2e+3"
        // after the 3.
        if (skipDigits(at) > 0) {
            for (std::size_t d = exponentStart; d < at; ++d) {
                // The cap keeps a long exponent from overflowing and still lies far beyond the
                // range of the type.
                prefix.exponent =
                    std::min<std::int64_t>(prefix.exponent * 10 + (text[d] - '0'), 1'000'000'000);
            }
            prefix.exponent = negativeExponent ? -prefix.exponent : prefix.exponent;
            i = at;
        }
    }
    prefix.end = i;
    return prefix;
}

} // namespace

// Leading spaces count towards the position: "  1.5x" gives 5. A number ends at 1 or later, so 0
// is free to mean none.
std::size_t LenientDecimalEnd(std::string_view text) {
    const DecimalPrefix prefix = ReadDecimalPrefix(text);
    return prefix.end == prefix.begin ? 0 : prefix.end;
}

long double LenientDecimal(std::string_view text) {
    const DecimalPrefix prefix = ReadDecimalPrefix(text);
    if (prefix.end == prefix.begin) {
        return 0.0L;
    }
    // from_chars reads no leading "+" and is independent of the locale.
    const std::size_t numberStart = text[prefix.begin] == '+' ? prefix.begin + 1 : prefix.begin;
    long double value = 0;
    const auto [end, error] = std::from_chars(text.data() + numberStart, text.data() + prefix.end,
                                              value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Beyond the extended range either way: large numbers overflow, tiny ones vanish.
        std::size_t leadingZeros = 0;
        while (leadingZeros < prefix.integerDigits &&
               text[prefix.integerStart + leadingZeros] == '0') {
            ++leadingZeros;
        }
        // The error alone does not tell too large from too small, so the decimal magnitude is
        // estimated from the digits before the point, without leading zeros, plus the exponent:
        // "1e5000" gives 1 + 5000 and throws, "0.1e-5000" gives 0 - 5000 and returns 0.
        const std::int64_t magnitudeDigits =
            static_cast<std::int64_t>(prefix.integerDigits - leadingZeros) + prefix.exponent;
        if (magnitudeDigits > 0) {
            throw FloatOverflowError();
        }
        return 0.0L;
    }
    (void)end;
    return value;
}

} // namespace kelvaro
