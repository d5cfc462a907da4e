#include "PortableMath.h"

#include <cstddef>

namespace kestovan::portable
{
namespace
{
    using detail::fromBits;
    using detail::toBits;

    // The first 1280 bits of 2/pi, 32 to a word.
    constexpr std::array<std::uint32_t, 40> twoOverPiBits {
        0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
        0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
        0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
        0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
        0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20, 0x9af4361d,
    };

    // Seven words of 2/pi times a 53-bit mantissa keep more than 130 bits below the binary point,
    // enough for the closest any double comes to a multiple of pi/2.
    constexpr int productWords = 7;
    constexpr int digits = productWords + 2;

    // Bits [top - 64, top) of a number held as 32-bit digits, least significant first.
    std::uint64_t bitWindow (const std::array<std::uint64_t, digits>& number, int top)
    {
        std::uint64_t window = 0;
        for (int bit = top - 1; bit >= top - 64; --bit)
        {
            window <<= 1;
            if (bit >= 0 && bit < 32 * digits)
                window |= (number[static_cast<std::size_t> (bit / 32)] >> (bit % 32)) & 1U;
        }
        return window;
    }

    struct DoubleDouble
    {
        double high;
        double low;
    };

    // Dekker's exact product: high + low = a x b, without a fused multiply-add.
    DoubleDouble exactProduct (double a, double b)
    {
        constexpr double splitter = 134217729.0; // 2^27 + 1
        const auto splitA = splitter * a;
        const auto aHigh = splitA - (splitA - a);
        const auto aLow = a - aHigh;
        const auto splitB = splitter * b;
        const auto bHigh = splitB - (splitB - b);
        const auto bLow = b - bHigh;
        const auto product = a * b;
        return { product, ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow };
    }
} // namespace

namespace detail
{
    ReducedAngle reduceLargeAngle (double x)
    {
        if (x != x || magnitude (x) == fromBits (0x7ff0000000000000ULL))
            return { x - x, 0.0, 0 };

        // |x| = mantissa x 2^exponent with an integer mantissa (|x| is at least 1600, so normal).
        const auto bits = toBits (x);
        const auto exponent = static_cast<int> ((bits >> 52) & 0x7ff) - 1075;
        const auto mantissa = (bits & 0xfffffffffffffULL) | 0x10000000000000ULL;

        // Words that only add multiples of 4 (whole turns) are left out.
        const auto firstWord = exponent < 2 ? 0 : (exponent - 2) / 32;
        const std::uint64_t mantissaLow = mantissa & 0xffffffffULL;
        const std::uint64_t mantissaHigh = mantissa >> 32;

        std::array<std::uint64_t, digits> product {};
        for (int j = 0; j < productWords; ++j)
        {
            const std::uint64_t word = twoOverPiBits[static_cast<std::size_t> (firstWord + j)];
            const auto position = static_cast<std::size_t> (productWords - 1 - j);
            const auto low = word * mantissaLow;
            const auto high = word * mantissaHigh;
            product[position] += low & 0xffffffffULL;
            product[position + 1] += (low >> 32) + (high & 0xffffffffULL);
            product[position + 2] += high >> 32;
        }
        for (std::size_t i = 0; i + 1 < product.size(); ++i)
        {
            product[i + 1] += product[i] >> 32;
            product[i] &= 0xffffffffULL;
        }

        // The binary point of |x| x 2/pi lies this many bits up the product.
        const auto point = 32 * (firstWord + productWords) - exponent;
        auto quadrant = static_cast<std::int32_t> (bitWindow (product, point + 2) >> 62);
        auto fractionHigh = bitWindow (product, point);
        auto fractionLow = bitWindow (product, point - 64);

        // Round to the nearest quadrant: a fraction of a half or more counts from the next one, negative.
        const bool negative = (fractionHigh >> 63) != 0;
        if (negative)
        {
            quadrant = (quadrant + 1) & 3;
            fractionHigh = ~fractionHigh;
            fractionLow = ~fractionLow + 1;
            if (fractionLow == 0)
                ++fractionHigh;
        }

        // The fraction's leading 53 bits are exact in one double, the next 64 in a second.
        int shift = 0;
        while (shift < 127 && (fractionHigh >> 63) == 0)
        {
            fractionHigh = (fractionHigh << 1) | (fractionLow >> 63);
            fractionLow <<= 1;
            ++shift;
        }
        const auto scale = fromBits (static_cast<std::uint64_t> (1023 - 64 - shift) << 52);
        const auto leading = static_cast<double> (fractionHigh >> 11) * 0x1p11 * scale;
        const auto trailing =
            static_cast<double> (((fractionHigh & 0x7ffULL) << 53) | (fractionLow >> 11)) * 0x1p-53 * scale;

        // Times pi/2, in double-double arithmetic.
        constexpr double piOver2High = 0x1.921fb54442d18p+0;
        constexpr double piOver2Low = 0x1.1a62633145c07p-54;
        const auto [p, e] = exactProduct (leading, piOver2High);
        const auto tail = e + (leading * piOver2Low + trailing * piOver2High);
        auto high = p + tail;
        auto low = tail - (high - p);
        if (negative)
        {
            high = -high;
            low = -low;
        }

        if (x < 0.0)
            return { -high, -low, (4 - quadrant) & 3 };
        return { high, low, quadrant };
    }
} // namespace detail

double log (double x)
{
    auto bits = toBits (x);
    int exponent = 0;

    if (x != x || x == fromBits (0x7ff0000000000000ULL))
        return x + x;
    if (x == 0.0)
        return -fromBits (0x7ff0000000000000ULL);
    if (x < 0.0)
        return (x - x) / (x - x);
    if (bits < 0x0010000000000000ULL)
    {
        bits = toBits (x * 0x1p54); // subnormal: scale into the normal range
        exponent = -54;
    }

    // x = 2^exponent x m with m in [sqrt(1/2), sqrt(2)).
    exponent += static_cast<int> (bits >> 52) - 1023;
    auto mantissaBits = bits & 0xfffffffffffffULL;
    if (mantissaBits > 0x6a09e667f3bccULL)
    {
        ++exponent;
        mantissaBits |= 0x3fe0000000000000ULL;
    }
    else
    {
        mantissaBits |= 0x3ff0000000000000ULL;
    }

    // log(1 + f) = f - (f^2/2 - s (f^2/2 + R)), with s = f / (2 + f) and R from 2 atanh(s) = 2s + sR.
    const auto f = fromBits (mantissaBits) - 1.0;
    const auto s = f / (2.0 + f);
    const auto z = s * s;
    // Taylor coefficients of (2 atanh(s) - 2s) / s^3 in s^2.
    constexpr std::array<double, 12> atanhTaylor {
        0x1.5555555555555p-1, 0x1.999999999999ap-2, 0x1.2492492492492p-2, 0x1.c71c71c71c71cp-3,
        0x1.745d1745d1746p-3, 0x1.3b13b13b13b14p-3, 0x1.1111111111111p-3, 0x1.e1e1e1e1e1e1ep-4,
        0x1.af286bca1af28p-4, 0x1.8618618618618p-4, 0x1.642c8590b2164p-4, 0x1.47ae147ae147bp-4,
    };
    const auto r = z * detail::polynomial (z, atanhTaylor);
    const auto halfSquare = 0.5 * f * f;
    const auto k = static_cast<double> (exponent);
    constexpr double ln2High = 0x1.62e42fee00000p-1; // 32 bits: k x high is exact
    constexpr double ln2Low = 0x1.a39ef35793c76p-33;
    return k * ln2High + (f - (halfSquare - (s * (halfSquare + r) + k * ln2Low)));
}

float log (float x)
{
    return static_cast<float> (log (static_cast<double> (x)));
}

double tan (double x)
{
    if (detail::magnitude (x) < 0x1p-27)
        return x; // also -0 and the subnormals
    // Within pi/4 the reduction would return x itself; the voice's pre-warp always lands there.
    const auto angle =
        detail::magnitude (x) < 0x1.921fb54442d18p-1 ? detail::ReducedAngle { x, 0.0, 0 } : detail::reduceAngle (x);
    const auto high = angle.high;
    const auto z = high * high;

    // A Chebyshev fit of (tan(x) - x) / x^3 in x^2 on [0, (pi/4)^2].
    constexpr std::array<double, 15> tanFit {
        0x1.5555555555555p-2,  0x1.1111111111099p-3,   0x1.ba1ba1ba29c21p-5,  0x1.664f487d825e1p-6,
        0x1.226e3662c71bfp-7,  0x1.d6d3944502de5p-9,   0x1.7da7fa99fca91p-10, 0x1.351b7f935bf85p-11,
        0x1.f9e369939f5edp-13, 0x1.796ce0408401dp-14,  0x1.d24dfe20bc85bp-15, -0x1.718e379a38132p-17,
        0x1.3251e75204828p-15, -0x1.3347cc60aa3fcp-16, 0x1.1ca765e4c0039p-17,
    };
    const auto q = detail::estrin (z, tanFit);

    // tan(high + low) = tan(high) + low (1 + tan^2(high)), kept as an unevaluated sum.
    const auto correction = high * z * q + angle.low * (1.0 + z);
    const auto sum = high + correction;
    if ((angle.quadrant & 1) == 0)
        return sum;

    // In the odd quadrants tan is -1 / tan of the reduced angle: one division, then one correction step
    // from the exact residual 1 + q x sum.
    const auto sumLow = correction - (sum - high);
    const auto quotient = -1.0 / sum;
    const auto [product, productLow] = exactProduct (quotient, sum);
    const auto residual = ((1.0 + product) + productLow) + quotient * sumLow;
    return quotient + quotient * residual;
}
} // namespace kestovan::portable
