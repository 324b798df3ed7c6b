#pragma once

#include <chrono>
#include <functional>

namespace kelvo::firestore::detail {

// Delays between attempts: none at first, then 1 s growing by half each time up to 60 s, each
// spread at random by up to half of itself so that clients do not retry in step.
class ExponentialBackoff
{
public:
    // `random` yields numbers in [0, 1) that spread the delays; by default the system's
    // generator.
    explicit ExponentialBackoff(std::function<double()> random = {});

    std::chrono::milliseconds nextDelay();
    void reset() { m_base = 0; }

private:
    std::function<double()> m_random;
    double m_base = 0; // milliseconds
};

} // namespace kelvo::firestore::detail
