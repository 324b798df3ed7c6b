#pragma once

#include <cstddef>

namespace kelvo::reporting {

// The throw-site records of this process (see throw_site_recorder.cpp): copies the return
// addresses recorded when `object` was last thrown into `frames` (at most `capacity`, innermost
// first) and returns their number; 0 when there is no record of it.
std::size_t recordedThrowSite(const void *object, void **frames, std::size_t capacity);

// The most return addresses a record keeps.
inline constexpr std::size_t kThrowSiteDepth = 48;

} // namespace kelvo::reporting
