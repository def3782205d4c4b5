#pragma once

#include <cstdint>
#include <limits>

// Times and the range selector's scale are computed in extended precision
// (a 64-bit significand) and rounded to double only where they are stored.
// That is what makes, say, the double nearest 2.496 s show 495 ms and frame
// 1000 at a scale of 0.48 sit at pixel 494. Every such computation goes
// through this header so that the rule lives in one place.

namespace quarnel {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Quarnel needs long double with a 64-bit significand (x87 extended "
              "precision); on this platform its times and pixel positions would differ");

// Truncation toward zero, with no rounding to double on the way.
constexpr std::int64_t Trunc(Extended value)
{
    return static_cast<std::int64_t>(value);
}

// a / b and a * b formed in extended precision, rounded once to double.
constexpr double ExtendedQuotient(Extended a, Extended b)
{
    return static_cast<double>(a / b);
}

constexpr double ExtendedProduct(Extended a, Extended b)
{
    return static_cast<double>(a * b);
}

} // namespace quarnel
