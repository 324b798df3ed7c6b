#pragma once

namespace kelvo {

// How long a holder's value lives in its scope.
enum class Lifetime {
    KeepAlive,   // from the first read until the scope ends
    AutoDispose, // until one event-loop turn after nothing observes it; rebuilt from its defaults at the next use
};

} // namespace kelvo
