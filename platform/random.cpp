// SPDX-License-Identifier: MIT
#include "random.h"

#include <chrono>
#include <utility>

namespace platform {

Random::Random(BitSource bits)
    : m_bits(std::move(bits))
{ }

void Random::SeedFromClock()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Fold the whole tick count in, so runs a second apart differ in every
    // part of the seed.
    std::seed_seq seed{static_cast<quint32>(ticks), static_cast<quint32>(quint64(ticks) >> 32)};
    m_engine.seed(seed);
}

double Random::NextDouble()
{
    return DoubleFromBits(m_bits ? m_bits() : static_cast<quint64>(m_engine()));
}

} // namespace platform
