// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace kelvaro::reference {

// An independent model of the synthesis on MPFR at the 64-bit precision of the extended type,
// each step rounded to nearest with ties to even, and its own rounding to 40 bits for the
// Float48 stores. It shares no code with the program.
struct Case {
    std::string name;
    int wave;             // 0 sine, 1 square, 2 triangle
    std::int32_t samples; // N
    std::int32_t start;   // f0
    std::int32_t span;    // D
    double levelDb;
};

// The samples of the case, numbered 1 ... N, computed on `threads` threads; each value is the
// rounded sample and the unrounded value v as a double, for judging a near half.
struct Sample {
    std::int16_t rounded;
    double value;
};

void Synthesize(const Case& c, Sample* out, int threads);

// The level's linear amplitude through the two Float48 stores, as a long double.
long double LinearAmplitude(double levelDb);

// The extended constants, computed by MPFR and rounded once to 64 bits.
long double TwoPi();
long double OneOver44100();
long double OneOverPi();
long double OneTwentieth();

} // namespace kelvaro::reference
