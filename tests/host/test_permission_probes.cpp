// The Linux permission probes on the real services: XTest on the X server, the sound server's
// capture source, a capture of the screen.
#include "host/permissions_channel.h"

#include <QApplication>
#include <QtTest>

using namespace kelvo;

class TestPermissionProbes : public QObject
{
    Q_OBJECT
private slots:
    void grantedWhereTheServicesAnswer()
    {
        const PermissionProbes probes = linuxPermissionProbes();
        QVERIFY(probes.accessibility());
        QVERIFY(probes.screenRecording());
        QVERIFY(probes.microphone());
    }
};

QTEST_MAIN(TestPermissionProbes)
#include "test_permission_probes.moc"
