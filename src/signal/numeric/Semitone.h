// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro {

enum class SemitoneDirection { Up, Down };

// One semitone step of the frequency text, by the six-decimal factor 1.059463 or its reciprocal,
// through two Float48 stores. Returns the new text, the whole number right-justified in a field
// of 5, or nothing when the stored product is not below 20000 (up) or not above 20 (down).
// Raises FloatOverflowError for a value beyond the Float48 range and InvalidOperationError when
// the rounded result leaves the 32-bit signed range.
std::optional<std::string> SemitoneStep(std::string_view frequencyText,
                                        SemitoneDirection direction);

} // namespace kelvaro
