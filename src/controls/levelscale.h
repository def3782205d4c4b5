// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

// The share of a strip's half height that a level (1.0 at full scale) fills:
// on a scale of decibels down to LevelFloorDb, so that quiet passages show
// and silence stands out from them.
constexpr double LevelFloorDb = -60.0;

inline double LevelScale(float level)
{
    if (!(level > 0.0f))
        return 0.0;
    const double db = 20.0 * std::log10(std::min(static_cast<double>(level), 1.0));
    return std::clamp(1.0 - db / LevelFloorDb, 0.0, 1.0);
}
