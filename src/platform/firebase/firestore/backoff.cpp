/*
 * Computes retry delays from a base that starts at zero and grows after each call.
 */
#include "platform/firebase/firestore/backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kelvo::firestore::detail {

namespace {
constexpr double initialDelayMs = 1000;
constexpr double factor = 1.5;
constexpr double maxDelayMs = 60000;
constexpr double jitter = 0.5;
} // namespace

ExponentialBackoff::ExponentialBackoff(std::function<double()> random)
    : m_random(random ? std::move(random) : [] { return QRandomGenerator::global()->generateDouble(); })
{
}

std::chrono::milliseconds ExponentialBackoff::nextDelay()
{
    // The spread is uniform within plus or minus half the base: with base 1000 and random 0.75,
    // the spread is 250 and the delay 1250 ms.
    const double spread = (m_random() * 2 - 1) * jitter * m_base;
    const auto delay = std::chrono::milliseconds(qint64(std::max(0.0, m_base + spread)));
    // The base goes 0, 1000, 1500, 2250 and so on, capped at 60000. Each delay uses the base from
    // before this update, so the first delay is 0.
    m_base = m_base == 0 ? initialDelayMs : std::min(m_base * factor, maxDelayMs);
    return delay;
}

} // namespace kelvo::firestore::detail
