#pragma once

#include "Options.h"
#include "signal/numeric/ToneRequest.h"

#include <string>
#include <vector>

namespace kelvaro::render {

// What the user should know about settings that do give a signal, one line each: a text read
// leniently that is not read whole (with what it is read as), and a frequency above half the
// sample rate, which sounds as a lower one. `request` is what the settings were read as.
std::vector<std::string> ReadingWarnings(const Options& options, const ToneRequest& request);

} // namespace kelvaro::render
