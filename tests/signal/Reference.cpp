// SPDX-License-Identifier: GPL-3.0-or-later
#include "Reference.h"

#include <gmp.h>
#include <mpfr.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvaro::reference {

namespace {

// Recomputes tone samples and their constants step by step, rounding to 64 bits or, through
// StoreFloat48, to 40, so that another implementation can be compared value by value. Synthesize
// splits the samples into ranges and runs SynthesizeRange on its own thread for each. A range
// builds its own Constants and amplitude, and the threads share just the case and separate parts
// of the output array. The order of the arithmetic is part of the model, since a reordered product
// can round differently.
constexpr mpfr_prec_t kExtended = 64;

// An MPFR number at the extended precision.
class Real {
public:
    Real() { mpfr_init2(value_, kExtended); }
    // A copied mpfr_t would share its digits with the original, and both destructors would free
    // them.
    Real(const Real&) = delete;
    Real& operator=(const Real&) = delete;
    ~Real() { mpfr_clear(value_); }
    // Needed for macros such as mpfr_sgn, which apply -> to their argument, so the implicit
    // conversion doesn't take place.
    mpfr_ptr get() { return value_; }
    operator mpfr_ptr() { return value_; }

private:
    mpfr_t value_;
};

// Rounds x in place to a 40-bit significand, ties away from zero, through its integer
// significand; magnitudes below 2^-128 become zero.
void StoreFloat48(mpfr_ptr x) {
    // Zero has no leading bit to round from; a negative zero also becomes positive here.
    if (mpfr_zero_p(x)) {
        mpfr_set_zero(x, 1);
        return;
    }
    mpz_t significand;
    mpz_init(significand);
    mpfr_exp_t exponent = mpfr_get_z_2exp(significand, x); // x = significand * 2^exponent
    const bool negative = mpz_sgn(significand) < 0;
    // Without the sign, the flooring shift below cuts towards zero and the bit test reads the
    // plain magnitude.
    mpz_abs(significand, significand);
    const long bits = static_cast<long>(mpz_sizeinbase(significand, 2));
    if (bits > 40) {
        const long dropped = bits - 40;
        // The highest dropped bit alone tells whether the rest is half or more. With 64 bits, 24
        // are dropped and bit 23 decides.
        const bool roundUp = mpz_tstbit(significand, static_cast<mp_bitcnt_t>(dropped - 1)) != 0;
        mpz_fdiv_q_2exp(significand, significand, static_cast<mp_bitcnt_t>(dropped));
        if (roundUp) {
            // A carry out of 40 ones gives 2^40, a power of two, which still fits a 40-bit
            // significand.
            mpz_add_ui(significand, significand, 1);
        }
        exponent += dropped;
    }
    if (negative) {
        mpz_neg(significand, significand);
    }
    mpfr_set_z_2exp(x, significand, exponent, MPFR_RNDN);
    mpz_clear(significand);
    // |x| = 0.1... x 2^e in MPFR's convention, so |x| < 2^-128 means e < -127.
    if (mpfr_get_exp(x) < -127) {
        mpfr_set_zero(x, 1);
    }
    // Checked after rounding, so a value rounded up to 2^127 is refused as well. A level of 764 dB
    // gives 10^38.2, about 1.58e38, just below the limit of about 1.70e38.
    if (mpfr_get_exp(x) > 127) {
        throw std::overflow_error("Float48 overflow in the reference");
    }
}

struct Constants {
    Real twoPi, perSample, oneOverPi, twentieth;
    Constants() {
        mpfr_const_pi(twoPi, MPFR_RNDN);
        mpfr_mul_ui(twoPi, twoPi, 2, MPFR_RNDN);
        mpfr_set_ui(perSample, 1, MPFR_RNDN);
        mpfr_div_ui(perSample, perSample, 44100, MPFR_RNDN);
        mpfr_const_pi(oneOverPi, MPFR_RNDN);
        mpfr_ui_div(oneOverPi, 1, oneOverPi, MPFR_RNDN);
        mpfr_set_ui(twentieth, 1, MPFR_RNDN);
        mpfr_div_ui(twentieth, twentieth, 20, MPFR_RNDN);
    }
};

// Computes 10^(level/20), so -20 gives 0.1. The level is cut to 40 bits first, which changes
// values such as -0.1, and is multiplied by a rounded 1/20, which can differ from a division by
// 20.
void Amplitude(double levelDb, mpfr_ptr out) {
    Constants k;
    mpfr_set_d(out, levelDb, MPFR_RNDN);
    StoreFloat48(out);
    mpfr_mul(out, out, k.twentieth, MPFR_RNDN);
    mpfr_exp10(out, out, MPFR_RNDN);
    StoreFloat48(out);
}

// Both ends are included, and out points at the slot of sample first, not of sample 1.
void SynthesizeRange(const Case& c, std::int32_t first, std::int32_t last, Sample* out) {
    Constants k;
    Real amplitude, fullScale, w, x, y, t, v, rounded;
    Amplitude(c.levelDb, amplitude);
    mpfr_mul_ui(fullScale, amplitude, 32767, MPFR_RNDN);
    for (std::int32_t m = first; m <= last; ++m) {
        // w becomes 2π·(start + span·m/(2N)), the average frequency up to sample m. The half comes
        // from integrating a linear sweep: start 100 and span 9900 give 5050 Hz at the last
        // sample.
        mpfr_set_si(w, m, MPFR_RNDN);
        mpfr_mul_d(w, w, 0.5, MPFR_RNDN);
        mpfr_div_si(w, w, c.samples, MPFR_RNDN);
        mpfr_mul_si(w, w, c.span, MPFR_RNDN);
        mpfr_add_si(w, w, c.start, MPFR_RNDN);
        mpfr_mul(w, w, k.twoPi, MPFR_RNDN);
        StoreFloat48(w);
        mpfr_mul_si(x, w, m, MPFR_RNDN);
        mpfr_mul(x, x, k.perSample, MPFR_RNDN);
        if (c.wave == 0) {
            mpfr_sin(v, x, MPFR_RNDN);
            mpfr_mul(v, v, fullScale, MPFR_RNDN);
        } else if (c.wave == 1) {
            mpfr_sin(y, x, MPFR_RNDN);
            StoreFloat48(y);
            mpfr_set(v, fullScale, MPFR_RNDN);
            // A sine of zero counts as positive, so a tone of 0 Hz stays at plus full scale.
            if (mpfr_sgn(y.get()) < 0) {
                mpfr_neg(v, v, MPFR_RNDN);
            }
        } else {
            // The triangle stores the phase to 40 bits before the sine; the other two waves use it
            // at 64 bits.
            StoreFloat48(x);
            mpfr_sin(y, x, MPFR_RNDN);
            StoreFloat48(y);
            // The arcsine is taken as atan(y/√(1-y²)), which would divide by zero at ±1, so y
            // itself is the result there. Otherwise y = 0.5 gives 1/3.
            if (mpfr_cmpabs_ui(y, 1) == 0) {
                mpfr_set(t, y, MPFR_RNDN);
            } else {
                mpfr_sqr(t, y, MPFR_RNDN);
                mpfr_ui_sub(t, 1, t, MPFR_RNDN);
                mpfr_sqrt(t, t, MPFR_RNDN);
                mpfr_div(t, y, t, MPFR_RNDN);
                mpfr_atan(t, t, MPFR_RNDN);
                mpfr_mul_ui(t, t, 2, MPFR_RNDN);
                mpfr_mul(t, t, k.oneOverPi, MPFR_RNDN);
                StoreFloat48(t);
            }
            mpfr_mul(v, fullScale, t, MPFR_RNDN);
        }
        mpfr_rint(rounded, v, MPFR_RNDN);
        // mpfr_get_si returns the nearest long when the value is out of range, so huge amplitudes
        // still reach the clamp with the right sign. The clamp is symmetric: -32768 isn't
        // produced.
        long r = mpfr_get_si(rounded, MPFR_RNDN);
        r = r > 32767 ? 32767 : r < -32767 ? -32767 : r;
        out[m - first] = {static_cast<std::int16_t>(r), mpfr_get_d(v, MPFR_RNDN)};
    }
    // MPFR can keep its cache per thread, so it is freed before the thread ends.
    mpfr_free_cache();
}

long double ToExtended(mpfr_ptr x) {
    return mpfr_get_ld(x, MPFR_RNDN);
}

} // namespace

void Synthesize(const Case& c, Sample* out, int threads) {
    std::vector<std::thread> workers;
    // Rounded up so that the ranges cover all samples: 10 samples on 4 threads give 1-3, 4-6, 7-9
    // and 10. threads must be positive, and fewer may start than asked for.
    const std::int32_t chunk = (c.samples + threads - 1) / threads;
    for (std::int32_t first = 1; first <= c.samples; first += chunk) {
        const std::int32_t last = std::min(c.samples, first + chunk - 1);
        workers.emplace_back(SynthesizeRange, std::cref(c), first, last, out + (first - 1));
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

long double LinearAmplitude(double levelDb) {
    Real a;
    Amplitude(levelDb, a);
    return ToExtended(a);
}

long double TwoPi() {
    // The temporary lives until the end of the full expression, so the pointer is still valid
    // during the conversion.
    return ToExtended(Constants().twoPi);
}
long double OneOver44100() {
    return ToExtended(Constants().perSample);
}
long double OneOverPi() {
    return ToExtended(Constants().oneOverPi);
}
long double OneTwentieth() {
    return ToExtended(Constants().twentieth);
}

} // namespace kelvaro::reference
