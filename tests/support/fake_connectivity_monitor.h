#pragma once

#include "platform/net/connectivity_monitor.h"

#include <QMetaMethod>

namespace kelvo::test {

// A connectivity monitor the test drives: change() reports a new reading as the platform's
// monitor would; checkConnectivity() reads the current one and counts the checks.
class FakeConnectivityMonitor final : public ConnectivityMonitor
{
public:
    explicit FakeConnectivityMonitor(Connectivity current = {ConnectivityKind::ethernet})
        : m_current(std::move(current))
    {
    }

    Connectivity checkConnectivity() override
    {
        ++checks;
        return m_current;
    }
    Connectivity current() const override { return m_current; }

    void change(const Connectivity &connectivity)
    {
        m_current = connectivity;
        emit connectivityChanged(connectivity);
    }
    void goOffline() { change({ConnectivityKind::none}); }
    void goOnline() { change({ConnectivityKind::ethernet}); }
    // What the next check reads, without a report: a change the monitor has not noticed yet.
    void changeUnnoticed(const Connectivity &connectivity) { m_current = connectivity; }

    // Whether anyone follows the monitor's reports.
    bool watched() const { return isSignalConnected(QMetaMethod::fromSignal(&ConnectivityMonitor::connectivityChanged)); }

    int checks = 0;

private:
    Connectivity m_current;
};

} // namespace kelvo::test
