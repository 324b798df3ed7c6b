#pragma once

#include <chrono>

namespace kelvo::firestore::detail {

// Delays between attempts: none at first, then 1 s growing by half each time up to 60 s, each
// spread at random by up to half of itself so that clients do not retry in step.
class ExponentialBackoff
{
public:
    std::chrono::milliseconds nextDelay();
    void reset() { m_base = 0; }

private:
    double m_base = 0; // milliseconds
};

} // namespace kelvo::firestore::detail
