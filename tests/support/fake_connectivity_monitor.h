#pragma once

#include "platform/net/connectivity_monitor.h"

#include <QMetaMethod>

namespace kelvo::test {

// A connectivity monitor the test drives: change() reports a new reading as the platform's
// monitor would; checkConnectivity() reads the current one, counts the checks and, as the
// platform's monitor does, reports a reading that differs from the last one reported.
class FakeConnectivityMonitor final : public ConnectivityMonitor
{
public:
    explicit FakeConnectivityMonitor(Connectivity current = {ConnectivityKind::ethernet})
        : m_current(current)
        , m_reported(std::move(current))
    {
    }

    Connectivity checkConnectivity() override
    {
        ++checks;
        if (m_current != m_reported) {
            m_reported = m_current;
            emit connectivityChanged(m_current);
        }
        return m_current;
    }
    Connectivity current() const override { return m_current; }

    void change(const Connectivity &connectivity)
    {
        m_current = m_reported = connectivity;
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
    Connectivity m_reported;
};

} // namespace kelvo::test
