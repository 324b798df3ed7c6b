/*
 * Exposes the connectivity monitor as a stream that starts with a fresh reading and then follows
 * the monitor's change signal, and derives from that stream whether the machine is offline.
 */
#include "core/providers/connectivity_provider.h"

#include <algorithm>

namespace kelvo {

namespace {

Stream<Connectivity> connectivityOf(std::shared_ptr<ConnectivityMonitor> monitor)
{
    return Stream<Connectivity>([monitor](StreamSink<Connectivity> sink) -> std::function<void()> {
        // Read first: a check that finds a change also signals it, and the reading carries it.
        sink.add(monitor->checkConnectivity());
        // The connection has no context object, so it lasts until the teardown disconnects it or
        // the monitor is destroyed.
        const QMetaObject::Connection connection = QObject::connect(
            monitor.get(), &ConnectivityMonitor::connectivityChanged,
            [sink](const Connectivity &connectivity) { sink.add(connectivity); });
        return [connection] { QObject::disconnect(connection); };
    });
}

} // namespace

const StreamProvider<Connectivity> connectivityProvider = StreamProvider<Connectivity>::autoDispose(
    [](Ref &ref) { return connectivityOf(ref.watch(connectivityMonitorProvider)); });

const Provider<bool> isOfflineProvider = Provider<bool>::autoDispose([](Ref &ref) {
    const AsyncValue<Connectivity> connectivity = ref.watch(connectivityProvider);
    // A reading still loading or one that failed counts as online.
    if (connectivity.hasError() || !connectivity.hasValue())
        return false;
    return isOffline(connectivity.value());
});

bool isOffline(const Connectivity &connectivity)
{
    // all_of is true on an empty range, so an empty list is offline; [none] is offline as well,
    // and a list holding any other kind is not.
    return std::all_of(connectivity.cbegin(), connectivity.cend(),
                       [](ConnectivityKind kind) { return kind == ConnectivityKind::none; });
}

} // namespace kelvo
