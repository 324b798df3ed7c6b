#pragma once

#include "platform/async/clock.h"
#include "platform/net/connectivity_monitor.h"

#include <chrono>
#include <functional>

namespace kelvo {

// Watches the network interfaces by reading them at a fixed interval through the Clock (Qt's
// own network information does not report changes here) and reports each change.
class NetworkInterfaceConnectivityMonitor final : public ConnectivityMonitor
{
    Q_OBJECT

public:
    using InterfaceSource = std::function<QList<NetworkInterfaceState>()>;

    static constexpr std::chrono::milliseconds defaultInterval{1000};

    // The machine's interfaces, from QNetworkInterface.
    static QList<NetworkInterfaceState> systemInterfaces();

    explicit NetworkInterfaceConnectivityMonitor(QObject *parent = nullptr,
                                                 std::chrono::milliseconds interval = defaultInterval,
                                                 InterfaceSource source = systemInterfaces,
                                                 Clock &clock = Clock::instance());

    Connectivity checkConnectivity() override;
    Connectivity current() const override { return m_current; }

private:
    void scheduleNextPoll();

    std::chrono::milliseconds m_interval;
    InterfaceSource m_source;
    Clock &m_clock;
    Connectivity m_current;
};

} // namespace kelvo
