#pragma once

// GCC 12 takes the state holders' std::optional<std::shared_ptr<...>> for maybe uninitialized
// once they are inlined into a source file (a false positive of that compiler). Include this
// first in a source file that reads holders of shared pointers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
