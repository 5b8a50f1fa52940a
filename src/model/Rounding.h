#pragma once
// "Round" of the program: to the nearest integer, halves to even (20.5 -> 20,
// 21.5 -> 22), computed in floating point. Never std::round or qRound, which
// round halves away from zero.
#include <cmath>
#include <cstdint>

namespace orv {

inline int64_t RoundHalfEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

// Clamps a 64-bit intermediate (time sums, karaoke boundaries) to 32 bits.
inline int SaturateToInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

} // namespace orv
