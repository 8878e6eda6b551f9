// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <random>

namespace platform {

// The program's pseudo-random generator: seeded once from the clock, it
// yields single-precision numbers uniform in [0, 1).
class Random
{
public:
    void SeedFromClock();
    float NextSingle();

    // Turns 32 random bits into a float in [0, 1): the top 24 bits, scaled
    // exactly, so the result is never 1.0 (std::uniform_real_distribution<float>
    // and std::generate_canonical can round up to 1.0).
    static constexpr float SingleFromBits(quint32 bits)
    {
        return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
    }

private:
    std::mt19937 m_engine;
};

} // namespace platform
