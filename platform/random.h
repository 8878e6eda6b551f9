// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <functional>
#include <random>

namespace platform {

// The program's pseudo-random generator: seeded once from the clock, it
// yields double-precision numbers uniform in [0, 1).
class Random
{
public:
    // 64 random bits at a time.
    using BitSource = std::function<quint64()>;

    Random() = default;
    // Draws its bits from `bits` instead, which seeding leaves as it is: a
    // caller that must know the numbers drawn gives them.
    explicit Random(BitSource bits);

    void SeedFromClock();
    double NextDouble();

    // Turns 64 random bits into a double in [0, 1): the top 52 bits, scaled
    // exactly, so the result is never 1.0 (std::uniform_real_distribution
    // and std::generate_canonical can round up to 1.0). Fifty-two bits tell
    // apart all of the 2^31 - 1 positions a tip list can have, where the 24
    // of a float would leave most of a list of more than 2^24 tips unreached;
    // a 53rd would let r * n + 1 round up to n + 1, as it does for n = 1.
    static constexpr double DoubleFromBits(quint64 bits)
    {
        return static_cast<double>(bits >> 12) * (1.0 / 4503599627370496.0);
    }

private:
    std::mt19937_64 m_engine;
    BitSource m_bits;
};

} // namespace platform
