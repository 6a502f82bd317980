// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdealReference.h"

#include <algorithm>
#include <gmp.h>
#include <mpfr.h>
#include <thread>

namespace kelvaro::reference {

namespace {

// Computes reference samples in 256-bit arithmetic, spread over worker threads. For each sample
// the phase is found in turns, then turned into a waveform value, scaled by the level, faded, and
// last rounded to the forms a judge compares with. Samples depend only on the case and their
// index, so the threads share no state but the result vector.
constexpr mpfr_prec_t kPrecision = 256;

// Owns one mpfr_t from init to clear. It cannot be copied, since two copies would clear the same
// limbs.
class Big {
public:
    Big() { mpfr_init2(value_, kPrecision); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    ~Big() { mpfr_clear(value_); }
    operator mpfr_ptr() { return value_; }

private:
    mpfr_t value_;
};

// The sign of sin(2 pi m (2 B f0 + D m) / (2 B rate)), +1 at its zeros, from the exact
// fraction of a turn.
int ToneSquare(const IdealCase& c, std::int64_t m) {
    mpz_t numerator, denominator, term;
    mpz_inits(numerator, denominator, term, nullptr);
    mpz_set_si(numerator, 2 * c.block);
    mpz_mul_si(numerator, numerator, c.from);
    mpz_set_si(term, c.span);
    mpz_mul_si(term, term, m);
    mpz_add(numerator, numerator, term);
    mpz_mul_si(numerator, numerator, m);
    mpz_set_si(denominator, 2 * c.block);
    mpz_mul_ui(denominator, denominator, c.rate);
    // The floor remainder is never negative, even for a negative numerator, so whole turns drop
    // out in both directions.
    mpz_fdiv_r(numerator, numerator, denominator); // 0 <= r < den
    mpz_mul_2exp(numerator, numerator, 1);
    // Up to and including half a turn gives +1. At 1000 Hz and rate 96000, m = 48 is exactly half
    // a turn, so 2r equals the denominator: +1, where a rounded sine could fall on either side of
    // zero.
    const int sign = mpz_cmp(numerator, denominator) <= 0 ? 1 : -1;
    mpz_clears(numerator, denominator, term, nullptr);
    return sign;
}

void Phase(const IdealCase& c, std::int64_t k, mpfr_ptr turns) {
    Big a, b;
    if (c.law == IdealCase::Law::Tone) {
        // Tone samples count from 1 and restart with each block, so the first sample is already
        // one step into the wave: 1/48 turn for 1000 Hz at 48000.
        const std::int64_t m = k % c.block + 1;
        mpfr_set_si(a, c.span, MPFR_RNDN);
        mpfr_mul_si(a, a, m, MPFR_RNDN);
        mpfr_div_si(a, a, 2 * c.block, MPFR_RNDN);
        mpfr_add_si(a, a, c.from, MPFR_RNDN);
        mpfr_mul_si(a, a, m, MPFR_RNDN);
        mpfr_div_ui(turns, a, c.rate, MPFR_RNDN);
        return;
    }
    mpfr_set_si(a, k, MPFR_RNDN);
    mpfr_div_ui(a, a, c.rate, MPFR_RNDN); // t
    // With equal end frequencies ln(f2 / f1) is 0 and L would be infinite, so the phase is simply
    // f1 t.
    if (c.span == 0) {
        mpfr_mul_si(turns, a, c.from, MPFR_RNDN);
        return;
    }
    mpfr_set_si(b, c.from + c.span, MPFR_RNDN);
    mpfr_div_si(b, b, c.from, MPFR_RNDN);
    mpfr_log(b, b, MPFR_RNDN);
    Big l;
    mpfr_si_div(l, c.seconds, b, MPFR_RNDN); // L = T / ln(f2 / f1)
    mpfr_div(a, a, l, MPFR_RNDN);
    mpfr_exp(a, a, MPFR_RNDN);
    // Early in a sweep this cancels leading bits, about 16 for the first step of 10 to 22000 Hz in
    // 1 s at 384000, which 256 bits easily spare.
    mpfr_sub_ui(a, a, 1, MPFR_RNDN);
    mpfr_mul(a, a, l, MPFR_RNDN);
    mpfr_mul_si(turns, a, c.from, MPFR_RNDN);
}

// (1 - cos(pi j / fade)) / 2, rising from 0 at j = 0. Callers pass j below fade, so a fade of 0
// does not get here to be divided by.
void RaisedCosine(std::int64_t j, std::int64_t fade, mpfr_ptr factor) {
    mpfr_const_pi(factor, MPFR_RNDN);
    mpfr_mul_si(factor, factor, j, MPFR_RNDN);
    mpfr_div_si(factor, factor, fade, MPFR_RNDN);
    mpfr_cos(factor, factor, MPFR_RNDN);
    mpfr_si_sub(factor, 1, factor, MPFR_RNDN);
    mpfr_div_ui(factor, factor, 2, MPFR_RNDN);
}

IdealSample SampleOf(const IdealCase& c, std::int64_t k) {
    Big turns, x, v, factor, twoPi;
    Phase(c, k, turns);
    mpfr_const_pi(twoPi, MPFR_RNDN);
    mpfr_mul_ui(twoPi, twoPi, 2, MPFR_RNDN);
    mpfr_mul(x, turns, twoPi, MPFR_RNDN);
    mpfr_sin(v, x, MPFR_RNDN);
    if (c.wave == 1) {
        const int sign = c.law == IdealCase::Law::Tone
                             ? ToneSquare(c, k % c.block + 1)
                             : (mpfr_sgn(static_cast<mpfr_ptr>(v)) >= 0 ? 1 : -1);
        mpfr_set_si(v, sign, MPFR_RNDN);
    } else if (c.wave == 2) {
        mpfr_asin(v, v, MPFR_RNDN);
        mpfr_mul_ui(v, v, 2, MPFR_RNDN);
        mpfr_const_pi(factor, MPFR_RNDN);
        mpfr_div(v, v, factor, MPFR_RNDN);
    }
    mpfr_set_ld(factor, c.level, MPFR_RNDN);
    mpfr_div_ui(factor, factor, 20, MPFR_RNDN);
    mpfr_exp10(factor, factor, MPFR_RNDN);
    mpfr_mul_d(factor, factor, static_cast<double>(c.fullScale), MPFR_RNDN);
    mpfr_mul(v, v, factor, MPFR_RNDN);
    if (k < c.fade) {
        RaisedCosine(k, c.fade, factor);
        mpfr_mul(v, v, factor, MPFR_RNDN);
    }
    // Not an else: in a signal shorter than two fades a sample gets both factors. Both count from
    // the ends of the whole signal, not of a block, and the first and last samples are 0.
    if (c.count - 1 - k < c.fade) {
        RaisedCosine(c.count - 1 - k, c.fade, factor);
        mpfr_mul(v, v, factor, MPFR_RNDN);
    }
    IdealSample sample{};
    sample.value = mpfr_get_ld(v, MPFR_RNDN);
    sample.nearestFloat = mpfr_get_flt(v, MPFR_RNDN);
    Big limit, rounded, distance;
    // The clamp keeps the value within the integer conversion below and leaves room for the judge
    // to add or subtract 1.
    mpfr_set_si_2exp(limit, 1, 62, MPFR_RNDN);
    mpfr_min(rounded, v, limit, MPFR_RNDN);
    mpfr_neg(limit, limit, MPFR_RNDN);
    mpfr_max(rounded, rounded, limit, MPFR_RNDN);
    // Distance of the fraction from a half: -2.5 has floor -3 and fraction 0.5, so distance 0 and
    // nearHalf set.
    mpfr_floor(distance, rounded);
    mpfr_sub(distance, rounded, distance, MPFR_RNDN); // fraction in [0, 1)
    mpfr_sub_d(distance, distance, 0.5, MPFR_RNDN);
    mpfr_abs(distance, distance, MPFR_RNDN);
    sample.nearHalf = mpfr_cmp_ui_2exp(distance, 1, -40) < 0;
    mpfr_rint(rounded, rounded, MPFR_RNDN);
    sample.nearest = mpfr_get_si(rounded, MPFR_RNDN);
    return sample;
}

} // namespace

// Worker t takes samples t, t + threads, and so on, so no two write the same element and no lock
// is needed. With fewer than one thread the samples would stay zero.
std::vector<IdealSample> IdealSignal(const IdealCase& c, int threads) {
    std::vector<IdealSample> samples(static_cast<std::size_t>(c.count));
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (std::int64_t k = t; k < c.count; k += threads) {
                samples[static_cast<std::size_t>(k)] = SampleOf(c, k);
            }
            // MPFR caches constants such as pi per thread in thread-safe builds, so each worker
            // frees its own.
            mpfr_free_cache();
        });
    }
    // Destroying the jthreads joins them, so every sample is written before the vector is
    // returned.
    workers.clear();
    return samples;
}

} // namespace kelvaro::reference
