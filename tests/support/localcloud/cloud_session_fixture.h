#pragma once

#include "coro_wait.h"
#include "signed_in_local_cloud.h"

#include "platform/async/manual_clock.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <source_location>

namespace kelvo::test {

// The base of a test class that works on the Firestore emulator and the local cloud with the
// local cloud's test physician signed in, on a manual clock installed as the process's clock:
//
//     class TestSomething : public QObject, public test::CloudSessionFixture
//     ...
//     void initTestCase()
//     {
//         if (!startCloudSession())
//             return;
//         ...
//
// The clock is installed from the start until the test object is gone.
class CloudSessionFixture
{
protected:
    CloudSessionFixture() = default;
    ~CloudSessionFixture() = default;
    CloudSessionFixture(const CloudSessionFixture &) = delete;
    CloudSessionFixture &operator=(const CloudSessionFixture &) = delete;

    // Installs the clock, starts the emulator and the local cloud and signs in. False when that
    // failed: the test case is then skipped on a machine without the emulator and failed
    // otherwise (told at `where`, the caller's line), and initTestCase returns.
    bool startCloudSession(std::source_location where = std::source_location::current());

    ManualClock &clock() { return m_clock; }
    SignedInLocalCloud &cloud() { return m_cloud; }

    // Runs the event loop, moving the clock while the code under test waits on it alone, until
    // `done` holds or 40 s of real time passed; tells whether it holds.
    bool eventually(const std::function<bool()> &done) { return waitUntil(done, m_clock, 40000); }

    // Runs a coroutine to its end, moving the clock as eventually() does; at most 60 s.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return waitFor(std::move(task), 60000, &m_clock);
    }

private:
    ManualClock m_clock{QDateTime::currentDateTime()};
    SignedInLocalCloud m_cloud;
    // Last, so that the clock is taken back before the cloud stops.
    std::optional<ScopedClock> m_installedClock;
};

} // namespace kelvo::test
