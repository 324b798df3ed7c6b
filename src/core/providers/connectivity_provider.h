#pragma once

#include "platform/net/connectivity_monitor.h"
#include "platform/state/state.h"

#include <memory>

namespace kelvo {

// The one connectivity monitor of the process, made at its first use.
inline const auto connectivityMonitorProvider = Provider<std::shared_ptr<ConnectivityMonitor>>::keepAlive(
    [](Ref &) { return std::shared_ptr<ConnectivityMonitor>(ConnectivityMonitor::create()); });

// The kinds of network connection available: the monitor's reading when first observed, then
// each change it reports.
extern const StreamProvider<Connectivity> connectivityProvider;

// True when the connectivity is known and holds no connection (an empty list, or only the
// no-connection kind). Before the first reading, and when reading failed, it is false.
extern const Provider<bool> isOfflineProvider;

// The rule of isOfflineProvider for one reading.
bool isOffline(const Connectivity &connectivity);

} // namespace kelvo
