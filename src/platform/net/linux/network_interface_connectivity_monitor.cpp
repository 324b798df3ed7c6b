/*
 * Polls the machine's interfaces on the Clock and reports each change of connectivity. The
 * constructor reads the starting value and arms the first poll. Each poll checks, then arms the
 * next, so the chain lasts as long as the monitor. Checks made by callers in between update the
 * same current value, so a later poll emits nothing for a change already reported.
 */
#include "platform/net/linux/network_interface_connectivity_monitor.h"

namespace kelvo {

std::unique_ptr<ConnectivityMonitor> ConnectivityMonitor::create(QObject *parent)
{
    return std::make_unique<NetworkInterfaceConnectivityMonitor>(parent);
}

QList<NetworkInterfaceState> NetworkInterfaceConnectivityMonitor::systemInterfaces()
{
    QList<NetworkInterfaceState> states;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    states.reserve(interfaces.size());
    for (const QNetworkInterface &interface : interfaces)
        states.append({interface.name(), interface.type(), interface.flags()});
    return states;
}

NetworkInterfaceConnectivityMonitor::NetworkInterfaceConnectivityMonitor(QObject *parent,
                                                                         std::chrono::milliseconds interval,
                                                                         InterfaceSource source, Clock &clock)
    : ConnectivityMonitor(parent)
    , m_interval(interval)
    , m_source(std::move(source))
    , m_clock(clock)
    , m_current(connectivityOf(m_source()))
{
    scheduleNextPoll();
}

Connectivity NetworkInterfaceConnectivityMonitor::checkConnectivity()
{
    // Comparing lists is enough because connectivityOf always gives the kinds in the same order.
    const Connectivity now = connectivityOf(m_source());
    if (now != m_current) {
        m_current = now;
        emit connectivityChanged(m_current);
    }
    return now;
}

void NetworkInterfaceConnectivityMonitor::scheduleNextPoll()
{
    // The timer is bound to this object: destroying the monitor ends the watch.
    m_clock.singleShot(m_interval, this, [this] {
        checkConnectivity();
        // Armed only after the check, so polls never overlap.
        scheduleNextPoll();
    });
}

} // namespace kelvo
