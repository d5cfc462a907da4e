#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// The voice's transcendental functions. The platform's math libraries differ in their last bits from
// one system to the next, so the voice uses these instead: plain IEEE double arithmetic in a fixed
// order, no fused multiply-adds, and therefore the same bits on every x86-64 build. Each is within
// 2 ulp of the exact value over all doubles, with NaN, infinities, subnormals and -0 handled as the
// C library does.
namespace kestovan::portable
{
// Doubles worked on lane by lane with plain IEEE operations, so each lane gives what the same scalar
// code would; the compiler maps them onto whatever vector registers the target has. Comparisons and
// integer lanes are kept to two-lane vectors, which every x86-64 target has registers for: wider ones
// would be taken apart lane by lane.
using Double4 = double __attribute__ ((vector_size (32)));
using Double2 = double __attribute__ ((vector_size (16)));
using Int2 = std::int64_t __attribute__ ((vector_size (16)));
using UInt2 = std::uint64_t __attribute__ ((vector_size (16)));

namespace detail
{
    inline double fromBits (std::uint64_t bits)
    {
        return std::bit_cast<double> (bits);
    }

    inline std::uint64_t toBits (double x)
    {
        return std::bit_cast<std::uint64_t> (x);
    }

    // These two stay in floating-point registers: a detour through integer ones costs latency.
    inline double magnitude (double x)
    {
        return __builtin_fabs (x);
    }

    inline double withSignOf (double value, double sign)
    {
        return __builtin_copysign (value, sign);
    }

    // The lanes of a where the mask (a lane-wise comparison) is set, else those of b.
    inline void select (const Int2& mask, const Double2& a, const Double2& b, Double2& result)
    {
        result = (Double2)((mask & (Int2)(a)) | (~mask & (Int2)(b)));
    }

    // c[0] + x (c[1] + x (c[2] + ...)), evaluated from the innermost term out.
    template <std::size_t count> inline double polynomial (double x, const std::array<double, count>& c)
    {
        auto result = c[count - 1];
        for (auto i = count - 1; i-- > 0;)
            result = result * x + c[i];
        return result;
    }

    // The same polynomial by Estrin's scheme: terms paired up in powers x, x^2, x^4, ..., a shorter
    // chain of dependent operations where latency counts.
    // Vectors pass by reference throughout: their by-value calling convention differs between targets.
    template <typename Value, typename Coefficient, std::size_t count>
    inline void evaluateEstrin (const Value& x, const std::array<Coefficient, count>& c, Value& result)
    {
        if constexpr (count == 1)
        {
            result = Value {} + c[0];
        }
        else
        {
            std::array<Value, (count + 1) / 2> pairs {};
            for (std::size_t i = 0; i < count / 2; ++i)
                pairs[i] = c[2 * i] + c[2 * i + 1] * x;
            if constexpr (count % 2 == 1)
                pairs[count / 2] = Value {} + c[count - 1];
            evaluateEstrin (x * x, pairs, result);
        }
    }

    template <std::size_t count> inline double estrin (double x, const std::array<double, count>& c)
    {
        double result = 0.0;
        evaluateEstrin (x, c, result);
        return result;
    }

    // Adding this to a double below 2^51 in magnitude rounds it to an integer that sits in the low
    // bits of the sum.
    inline constexpr double roundingShift = 0x1.8p52;

    inline std::int64_t shiftedInteger (double shifted)
    {
        return static_cast<std::int64_t> (toBits (shifted)) - static_cast<std::int64_t> (toBits (roundingShift));
    }

    // 2^k for k in the normal exponent range -1022..1023.
    inline double powerOfTwo (std::int64_t k)
    {
        return fromBits (static_cast<std::uint64_t> (k + 1023) << 52);
    }

    // 2^(j/64), rounded to nearest.
    inline constexpr std::array<double, 64> expTable {
        0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0, 0x1.0b5586cf9890fp+0,
        0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0, 0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0,
        0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0, 0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0,
        0x1.2d285a6e4030bp+0, 0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
        0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0, 0x1.4bfdad5362a27p+0,
        0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0, 0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0,
        0x1.6247eb03a5585p+0, 0x1.6623882552225p+0, 0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0,
        0x1.75feb564267c9p+0, 0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
        0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0, 0x1.9c49182a3f090p+0,
        0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0, 0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0,
        0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0, 0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0,
        0x1.d072d4a07897cp+0, 0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
        0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
    };

    inline constexpr double sixtyFourOverLn2 = 0x1.71547652b82fep+6;
    inline constexpr double ln2Over64High = 0x1.62e42fee00000p-7; // 32 bits: n x high is exact
    inline constexpr double ln2Over64Low = 0x1.a39ef35793c76p-39;
    inline constexpr double ln2 = 0x1.62e42fefa39efp-1;

    // Taylor coefficients of (e^r - 1 - r) / r^2.
    inline constexpr std::array<double, 5> expm1Tail { 0.5, 0x1.5555555555555p-3, 0x1.5555555555555p-5,
                                                       0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10 };

    // e^r - 1 for |r| <= ln 2 / 128.
    inline double expm1Small (double r)
    {
        return r + r * r * estrin (r, expm1Tail);
    }

    // 2^(n/64) x (1 + p), with the scaling split when 2^(n/64) leaves the normal range.
    inline double scaleByTableEntry (std::int64_t n, double p)
    {
        const auto entry = expTable[static_cast<std::size_t> (n & 63)];
        const auto mantissa = entry + entry * p;
        const auto k = n >> 6;

        if (k > 1023)
            return mantissa * powerOfTwo (k - 1) * 2.0;
        if (k < -1021)
            return mantissa * powerOfTwo (k + 1000) * 0x1p-1000; // one rounding, into the subnormals
        return mantissa * powerOfTwo (k);
    }

    // e^x for |x| <= 746, without the special cases.
    inline double expFinite (double x)
    {
        const auto shifted = x * sixtyFourOverLn2 + roundingShift;
        const auto n = shifted - roundingShift;
        const auto r = (x - n * ln2Over64High) - n * ln2Over64Low;
        return scaleByTableEntry (shiftedInteger (shifted), expm1Small (r));
    }

    // A Chebyshev fit of (tanh(x) - x) / x^3 in x^2 on [0, 0.625^2].
    inline constexpr std::array<double, 11> tanhFit {
        -0x1.5555555555553p-2,  0x1.11111111107acp-3,  -0x1.ba1ba1b92a52cp-5,  0x1.664f4836ffb5ep-6,
        -0x1.226e29216080bp-7,  0x1.d6d17faac7499p-9,  -0x1.7d80275a99754p-10, 0x1.33fc7f7473d21p-11,
        -0x1.e3f90249802dbp-13, 0x1.4ddd5fb800f82p-14, -0x1.21522c06d082ap-16,
    };

    inline constexpr std::uint64_t toBitsOfOne = 0x3ff0000000000000ULL;

    // expFinite on two lanes, for 0 <= x <= 44 (where 2^(n/64) stays normal). Vectors pass by
    // reference: their by-value calling convention differs between targets.
    inline void expFiniteSmall (const Double2& x, Double2& result)
    {
        const auto shifted = x * sixtyFourOverLn2 + roundingShift;
        const auto n = shifted - roundingShift;
        const auto r = (x - n * ln2Over64High) - n * ln2Over64Low;
        Double2 tail;
        evaluateEstrin (r, expm1Tail, tail);
        const auto p = r + r * r * tail;
        const auto integers = (Int2)(shifted) - static_cast<std::int64_t> (toBits (roundingShift));
        const Double2 entries { expTable[static_cast<std::size_t> (integers[0] & 63)],
                                expTable[static_cast<std::size_t> (integers[1] & 63)] };
        // The integers are not negative, so a logical shift will do.
        const Int2 scaleBits = ((Int2)((UInt2)(integers) >> 6) + 1023) << 52;
        result = (entries + entries * p) * (Double2)(scaleBits);
    }

    // A reduced argument of sin, cos and tan: x = quadrant x pi/2 + high + low, |high + low| <= pi/4
    // (slightly more for arguments close to a multiple of pi/4).
    struct ReducedAngle
    {
        double high;
        double low;
        std::int32_t quadrant; // 0..3
    };

    // Payne and Hanek's reduction with the bits of 2/pi, for arguments of any finite size.
    ReducedAngle reduceLargeAngle (double x);

    inline constexpr double mediumAngleLimit = 1600.0; // below this the three-part reduction is exact enough

    inline ReducedAngle reduceAngle (double x)
    {
        if (! (magnitude (x) < mediumAngleLimit))
            return reduceLargeAngle (x);

        // pi/2 in three parts; the first two have 33 bits, so n times either is exact here.
        constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
        constexpr double piOver2Part1 = 0x1.921fb54400000p+0;
        constexpr double piOver2Part2 = 0x1.0b4611a600000p-34;
        constexpr double piOver2Part3 = 0x1.3198a2e037073p-69;

        const auto shifted = x * twoOverPi + roundingShift;
        const auto n = shifted - roundingShift;
        const auto a = x - n * piOver2Part1; // exact
        const auto b = n * piOver2Part2;     // exact, and much smaller than a
        const auto w = a - b;
        const auto wError = (a - w) - b;
        const auto tail = n * piOver2Part3;
        const auto high = w - tail;
        const auto low = ((w - high) - tail) + wError;
        return { high, low, static_cast<std::int32_t> (shiftedInteger (shifted) & 3) };
    }

    // sin(high + low) for |high + low| <= pi/4 + small.
    inline double sinKernel (double high, double low)
    {
        const auto z = high * high;
        // Taylor coefficients of (sin x - x) / x^3 in x^2.
        constexpr std::array<double, 9> sinTaylor {
            -0x1.5555555555555p-3,  0x1.1111111111111p-7,   -0x1.a01a01a01a01ap-13,
            0x1.71de3a556c734p-19,  -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
            -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49,  -0x1.2f49b46814157p-57,
        };
        const auto p = polynomial (z, sinTaylor);
        return high + (low * (1.0 - 0.5 * z) + high * z * p);
    }

    // cos(high + low) for |high + low| <= pi/4 + small.
    inline double cosKernel (double high, double low)
    {
        const auto z = high * high;
        // Taylor coefficients of (cos x - 1 + x^2/2) / x^4 in x^2.
        constexpr std::array<double, 9> cosTaylor {
            0x1.5555555555555p-5,   -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16,
            -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29,  -0x1.93974a8c07c9dp-37,
            0x1.ae7f3e733b81fp-45,  -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62,
        };
        const auto q = polynomial (z, cosTaylor);
        const auto half = 0.5 * z;
        const auto w = 1.0 - half;
        // (1 - w) - half recovers what rounding w lost.
        return w + (((1.0 - w) - half) + (z * z * q - high * low));
    }
} // namespace detail

// e^x.
inline double exp (double x)
{
    if (x != x)
        return x + x;
    if (x > 710.0)
        return detail::fromBits (0x7ff0000000000000ULL);
    if (x < -746.0)
        return 0.0;
    return detail::expFinite (x);
}

// 2^x.
inline double exp2 (double x)
{
    if (x != x)
        return x + x;
    if (x >= 1024.0)
        return detail::fromBits (0x7ff0000000000000ULL);
    if (x < -1076.0)
        return 0.0;

    const auto shifted = x * 64.0 + detail::roundingShift;
    const auto n = shifted - detail::roundingShift;
    const auto r = (x - n * 0x1p-6) * detail::ln2; // x - n/64 is exact
    return detail::scaleByTableEntry (detail::shiftedInteger (shifted), detail::expm1Small (r));
}

// The natural logarithm; the single-precision one rounds the double-precision result.
double log (double x);
float log (float x);

inline double sin (double x)
{
    if (detail::magnitude (x) < 0x1p-27)
        return x; // also -0 and the subnormals
    const auto angle = detail::reduceAngle (x);
    switch (angle.quadrant)
    {
    case 0:
        return detail::sinKernel (angle.high, angle.low);
    case 1:
        return detail::cosKernel (angle.high, angle.low);
    case 2:
        return -detail::sinKernel (angle.high, angle.low);
    default:
        return -detail::cosKernel (angle.high, angle.low);
    }
}

inline double cos (double x)
{
    const auto angle = detail::reduceAngle (x);
    switch (angle.quadrant)
    {
    case 0:
        return detail::cosKernel (angle.high, angle.low);
    case 1:
        return -detail::sinKernel (angle.high, angle.low);
    case 2:
        return -detail::cosKernel (angle.high, angle.low);
    default:
        return detail::sinKernel (angle.high, angle.low);
    }
}

double tan (double x);

namespace detail
{
    // tanh(x) for |x| < 0.625, from the fit; x itself below 2^-27, which includes -0 and the subnormals.
    inline double tanhBelowSwitch (double x)
    {
        if (magnitude (x) < 0x1p-27)
            return x;
        const auto z = x * x;
        const auto q = estrin (z, tanhFit);
        return x + x * z * q;
    }
} // namespace detail

inline double tanh (double x)
{
    const auto ax = detail::magnitude (x);
    if (! (ax < 22.0))
        return x != x ? x + x : detail::withSignOf (1.0, x); // tanh(22) rounds to 1
    if (ax < 0.625)
        return detail::tanhBelowSwitch (x);

    const auto e = detail::expFinite (2.0 * ax);
    return detail::withSignOf (1.0 - 2.0 / (e + 1.0), x);
}

namespace detail
{
    // The two halves of the scalar tanh on two lanes, each for the lanes of its range: below 0.625,
    // and from 0.625 on (with the infinities and NaN).
    inline void tanhBelowSwitch (const Double2& x, const Double2& magnitude, Double2& result)
    {
        const auto z = x * x;
        Double2 q;
        evaluateEstrin (z, tanhFit, q);
        select (magnitude < 0x1p-27, x, x + x * z * q, result);
    }

    inline void tanhFromSwitch (const Double2& x, const Double2& magnitude, Double2& result)
    {
        const Int2 signBits = (Int2)(x) & static_cast<std::int64_t> (0x8000000000000000ULL);
        const Int2 inRange = magnitude < 22.0;
        Double2 limited;
        select (inRange, magnitude, Double2 {} + 22.0, limited);
        Double2 e;
        expFiniteSmall (2.0 * limited, e);
        const auto large = (Double2)((Int2)(1.0 - 2.0 / (e + 1.0)) | signBits);
        const auto one = (Double2)(static_cast<std::int64_t> (toBitsOfOne) | signBits);
        Double2 saturated;
        select (x != x, x + x, one, saturated);
        select (inRange, large, saturated, result);
    }

    inline Double2 magnitudeOf (const Double2& x)
    {
        return (Double2)((Int2)(x)&0x7fffffffffffffffLL);
    }
} // namespace detail

// tanh on two lanes, each exactly as the scalar tanh gives it.
inline void tanh (const Double2& x, Double2& result)
{
    const auto magnitude = detail::magnitudeOf (x);
    Double2 below, above;
    detail::tanhBelowSwitch (x, magnitude, below);
    detail::tanhFromSwitch (x, magnitude, above);
    detail::select (magnitude < 0.625, below, above, result);
}

// tanh on four lanes, each exactly as the scalar tanh gives it. Consecutive samples of a signal
// mostly lie on one side of the switch between the two ranges, and then only that side is worked out.
// Always inlined: called, it would take its lanes through memory.
[[gnu::always_inline]] inline void tanh (const Double4& x, Double4& result)
{
    using namespace detail;
    const Double2 low { x[0], x[1] };
    const Double2 high { x[2], x[3] };
    const auto lowMagnitude = magnitudeOf (low);
    const auto highMagnitude = magnitudeOf (high);
    const Int2 lowBelow = lowMagnitude < 0.625;
    const Int2 highBelow = highMagnitude < 0.625;
    const auto allBelow = lowBelow & highBelow;
    const auto anyBelow = lowBelow | highBelow;

    Double2 lowResult, highResult;
    if ((allBelow[0] & allBelow[1]) != 0)
    {
        tanhBelowSwitch (low, lowMagnitude, lowResult);
        tanhBelowSwitch (high, highMagnitude, highResult);
    }
    else if ((anyBelow[0] | anyBelow[1]) == 0)
    {
        tanhFromSwitch (low, lowMagnitude, lowResult);
        tanhFromSwitch (high, highMagnitude, highResult);
    }
    else
    {
        tanh (low, lowResult);
        tanh (high, highResult);
    }
    result = Double4 { lowResult[0], lowResult[1], highResult[0], highResult[1] };
}
} // namespace kestovan::portable
