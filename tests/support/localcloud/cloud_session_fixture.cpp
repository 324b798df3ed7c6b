/*
 * Starts the test class's cloud session and reports a failure as a skip or a failure at the
 * caller's line.
 */
#include "cloud_session_fixture.h"

#include <QtTest>

namespace kelvo::test {

bool CloudSessionFixture::startCloudSession(std::source_location where)
{
    // The clock is installed first so that the sign-in waits run on the manual clock.
    m_installedClock.emplace(m_clock);
    if (m_cloud.start(&m_clock))
        return true;
    const QByteArray reason = m_cloud.errorString().toLocal8Bit();
    if (m_cloud.emulatorMissing())
        QTest::qSkip(reason.constData(), where.file_name(), int(where.line()));
    else
        QTest::qFail(reason.constData(), where.file_name(), int(where.line()));
    return false;
}

} // namespace kelvo::test
