// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal/numeric/Conversions.h"

#include "signal/Errors.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kelvaro {
namespace {

// Each row pairs a text with its value, or with nullopt where an error is due. Spaces may lead but
// not trail, and a leading tab is refused. After "$" the digits are hexadecimal and must stay
// within the signed range, so $7fffffff passes and $80000000 does not.
TEST(StrictInteger, AcceptsOnlyAWholeNumber) {
    const struct {
        std::string text;
        std::optional<std::int32_t> value; // nullopt: ConvertError
    } cases[] = {
        {"1000", 1000},
        {"   42", 42},
        {"+7", 7},
        {"-300", -300},
        {"-0", 0},
        {"0012", 12},
        {"$FF", 255},
        {"$7fffffff", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12 ", std::nullopt},
        {"12ab", std::nullopt},
        {"1.5", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"$80000000", std::nullopt},
        {"-$10", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\t5", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases) {
        // This asks whether a value is present, not whether it is nonzero, so "-0" with its value
        // 0 still takes the equality check.
        if (c.value) {
            EXPECT_EQ(StrictInteger(c.text), *c.value) << "'" << c.text << "'";
        } else {
            try {
                StrictInteger(c.text);
                // Reached only when nothing was thrown; without it a text accepted by mistake
                // would pass unnoticed.
                ADD_FAILURE() << "no error for '" << c.text << "'";
            } catch (const ConvertError& error) {
                // The message must quote the text unchanged, spaces included: "12 " gives "'12 '
                // is not a valid integer value".
                EXPECT_EQ(error.what(), "'" + c.text + "' is not a valid integer value");
            }
        }
    }
}

// No text is an error here: reading stops at the first character that does not fit, and no digits
// give 0. "$1g" keeps the hexadecimal 1, "-$5" gives 0 because no "$" may follow a sign, and
// numbers out of range end at the nearest limit.
TEST(LenientInteger, KeepsTheSignedNumberReadSoFar) {
    const struct {
        std::string text;
        std::int32_t value;
    } cases[] = {
        {"1000", 1000},
        {"-5", -5},
        {"-5 ", -5},
        {"12ab", 12},
        {"  +8", 8},
        {"3.9", 3},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"abc", 0},
        {" x1", 0},
        {"$1F", 31},
        {"$1g", 1},
        {"$", 0},
        {"-$5", 0},
        {"007", 7},
        {"1 2", 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LenientInteger(c.text), c.value) << "'" << c.text << "'";
    }
}

// The value read, and where the reading stops (0: no number).
TEST(LenientDecimal, KeepsTheNumberBeforeTheFirstCharacterThatDoesNotFit) {
    const struct {
        std::string text;
        long double value;
        std::size_t end;
    } cases[] = {
        {"0", 0, 1},
        {"-6", -6, 2},
        {"-6 ", -6, 2},
        {"-6dB", -6, 2},
        {"-1.5x", -1.5L, 4},
        {"-3,5", -3, 2},
        {"12ab", 12, 2},
        {"", 0, 0},
        {"abc", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"-.5", -0.5L, 3},
        {"5.", 5, 2},
        {"-37.5", -37.5L, 5},
        {"  +2.25", 2.25L, 7},
        {"1e1", 10, 3},
        {"1e1 ", 10, 3},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"2E-1", 0.2L, 4},
        {"1.2.3", 1.2L, 3},
        {"-1e-5000", 0, 8},
        {"1e-99999999999999999999", 0, 23},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LenientDecimal(c.text), c.value) << "'" << c.text << "'";
        // The end counts from the start of the text, leading spaces included, so "  +2.25" ends at
        // 7. An exponent without digits is given back: "1e+" ends at 1. The end also tells a zero
        // that was read, as in "-1e-5000", from no number at all.
        EXPECT_EQ(LenientDecimalEnd(c.text), c.end) << "'" << c.text << "'";
    }
}

// The limit applies to the whole value, not to the exponent alone: 0.001e4936 is 1e4933, above the
// largest extended number of about 1.19e4932.
TEST(LenientDecimal, OverflowsBeyondTheExtendedRange) {
    for (const std::string text : {"1e5000", "-1e5000 ", "1e99999999999999999999", "0.001e4936"}) {
        EXPECT_THROW(LenientDecimal(text), FloatOverflowError) << text;
    }
    // Far beyond the range of a double, so this fails if the value passes through one on the way.
    EXPECT_NO_THROW(LenientDecimal("1e4900"));
}

} // namespace
} // namespace kelvaro
