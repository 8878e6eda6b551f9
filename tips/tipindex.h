// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <cmath>

namespace tips {

// The position of a random tip: floor(r * n + 1) for r in [0, 1), formed in
// double precision, so that even n = 2^31 - 1 with the largest r below 1
// stays within 1..n. Gives 1 for an empty list.
inline qint32 TipIndexFor(double r, qint32 n)
{
    return static_cast<qint32>(std::floor(r * static_cast<double>(n) + 1.0));
}

} // namespace tips
