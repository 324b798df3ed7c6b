// The connectivity monitor: how interfaces count, change reporting on a manual clock, and the
// real interfaces of a network namespace of the test's own (the program re-runs one test
// function of itself under `unshare -n`, where it may add and remove links freely).

#include "platform/async/manual_clock.h"
#include "platform/net/linux/network_interface_connectivity_monitor.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace kelvo;
using namespace std::chrono_literals;

namespace {

constexpr auto up = QNetworkInterface::IsUp;
constexpr auto running = QNetworkInterface::IsRunning;
constexpr auto loopBack = QNetworkInterface::IsLoopBack;
constexpr auto wifi = ConnectivityKind::wifi;
constexpr auto ethernet = ConnectivityKind::ethernet;
constexpr auto other = ConnectivityKind::other;
constexpr auto none = ConnectivityKind::none;

const char childVariable[] = "KELVO_CONNECTIVITY_NAMESPACE_CHILD";

NetworkInterfaceState interface(QNetworkInterface::InterfaceType type, QNetworkInterface::InterfaceFlags flags)
{
    return {QStringLiteral("if"), type, flags};
}

int ip(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments);
}

} // namespace

namespace QTest {
template<>
char *toString(const ConnectivityKind &kind)
{
    return qstrdup(connectivityKindName(kind).toUtf8().constData());
}
} // namespace QTest

class TestConnectivity : public QObject
{
    Q_OBJECT

private slots:
    void countsInterfaces_data();
    void countsInterfaces();
    void reportsOnlyChanges();
    void checkReportsWhatItSees();
    void destroyedMonitorStopsWatching();
    void followsInterfacesInOwnNetworkNamespace();
};

void TestConnectivity::countsInterfaces_data()
{
    QTest::addColumn<QList<NetworkInterfaceState>>("interfaces");
    QTest::addColumn<Connectivity>("expected");

    using I = QNetworkInterface;
    QTest::newRow("no interfaces") << QList<NetworkInterfaceState>{} << Connectivity{none};
    QTest::newRow("loopback up and running")
        << QList{interface(I::Loopback, up | running | loopBack)} << Connectivity{none};
    QTest::newRow("loopback flag on another type")
        << QList{interface(I::Virtual, up | running | loopBack)} << Connectivity{none};
    QTest::newRow("ethernet up, no carrier") << QList{interface(I::Ethernet, up)} << Connectivity{none};
    QTest::newRow("ethernet running but down") << QList{interface(I::Ethernet, running)} << Connectivity{none};
    QTest::newRow("ethernet") << QList{interface(I::Ethernet, up | running)} << Connectivity{ethernet};
    QTest::newRow("wifi") << QList{interface(I::Wifi, up | running)} << Connectivity{wifi};
    QTest::newRow("ieee 802.11 is wifi") << QList{interface(I::Ieee80211, up | running)} << Connectivity{wifi};
    QTest::newRow("ppp is other") << QList{interface(I::Ppp, up | running)} << Connectivity{other};
    QTest::newRow("unknown type is other") << QList{interface(I::Unknown, up | running)} << Connectivity{other};
    QTest::newRow("each kind once, in order")
        << QList{interface(I::Virtual, up | running), interface(I::Ethernet, up | running),
                 interface(I::Loopback, up | running | loopBack), interface(I::Wifi, up | running),
                 interface(I::Ethernet, up | running), interface(I::Wifi, up)}
        << Connectivity{wifi, ethernet, other};
}

void TestConnectivity::countsInterfaces()
{
    QFETCH(QList<NetworkInterfaceState>, interfaces);
    QFETCH(Connectivity, expected);
    QCOMPARE(connectivityOf(interfaces), expected);
}

void TestConnectivity::reportsOnlyChanges()
{
    ManualClock clock;
    QList<NetworkInterfaceState> interfaces;
    int reads = 0;
    NetworkInterfaceConnectivityMonitor monitor(nullptr, 1s, [&] { ++reads; return interfaces; }, clock);
    QSignalSpy changes(&monitor, &ConnectivityMonitor::connectivityChanged);
    QCOMPARE(monitor.current(), Connectivity{none});

    clock.advance(3s);
    QCOMPARE(reads, 4); // at creation, then once a second
    QCOMPARE(changes.count(), 0);

    interfaces = {interface(QNetworkInterface::Wifi, up | running)};
    clock.advance(999ms);
    QCOMPARE(changes.count(), 0); // not yet polled
    clock.advance(1ms);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<Connectivity>(), Connectivity{wifi});
    QCOMPARE(monitor.current(), Connectivity{wifi});

    // A different interface list with the same kinds is no change.
    interfaces.append(interface(QNetworkInterface::Wifi, up | running));
    clock.advance(2s);
    QCOMPARE(changes.count(), 1);

    interfaces = {interface(QNetworkInterface::Wifi, up)};
    clock.advance(1s);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).value<Connectivity>(), Connectivity{none});
}

void TestConnectivity::checkReportsWhatItSees()
{
    ManualClock clock;
    QList<NetworkInterfaceState> interfaces;
    NetworkInterfaceConnectivityMonitor monitor(nullptr, 1s, [&] { return interfaces; }, clock);
    QSignalSpy changes(&monitor, &ConnectivityMonitor::connectivityChanged);

    QCOMPARE(monitor.checkConnectivity(), Connectivity{none});
    QCOMPARE(changes.count(), 0);

    // A change seen by a check between two polls reaches the stream at once, and only once.
    interfaces = {interface(QNetworkInterface::Ethernet, up | running)};
    QCOMPARE(monitor.checkConnectivity(), Connectivity{ethernet});
    QCOMPARE(changes.count(), 1);
    clock.advance(1s);
    QCOMPARE(changes.count(), 1);
}

void TestConnectivity::destroyedMonitorStopsWatching()
{
    ManualClock clock;
    int reads = 0;
    {
        NetworkInterfaceConnectivityMonitor monitor(nullptr, 1s, [&] { ++reads; return QList<NetworkInterfaceState>{}; }, clock);
        clock.advance(1s);
        QCOMPARE(clock.livePendingCount(), 1);
    }
    QCOMPARE(clock.livePendingCount(), 0);
    const int readsBefore = reads;
    clock.advance(5s);
    QCOMPARE(reads, readsBefore);
}

void TestConnectivity::followsInterfacesInOwnNetworkNamespace()
{
    if (!qEnvironmentVariableIsSet(childVariable)) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        QVERIFY2(!unshare.isEmpty(), "unshare (util-linux) is missing");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty(), "ip (iproute2) is missing");
        if (QProcess::execute(unshare, {QStringLiteral("-n"), QStringLiteral("true")}) != 0)
            QSKIP("no private network namespace can be made here (needs root)");

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(unshare, {QStringLiteral("-n"), QCoreApplication::applicationFilePath(),
                              QStringLiteral("followsInterfacesInOwnNetworkNamespace")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestConnectivity::followsInterfacesInOwnNetworkNamespace()"),
                 output.constData());
        return;
    }

    // In the private namespace. Refuse to touch links unless only loopback is there, so a
    // stray variable can never change the machine's own network.
    for (const NetworkInterfaceState &state : NetworkInterfaceConnectivityMonitor::systemInterfaces())
        QVERIFY2(state.type == QNetworkInterface::Loopback, qPrintable(QStringLiteral("not a fresh namespace: ") + state.name));

    NetworkInterfaceConnectivityMonitor monitor(nullptr, 20ms);
    QSignalSpy changes(&monitor, &ConnectivityMonitor::connectivityChanged);
    QCOMPARE(monitor.checkConnectivity(), Connectivity{none});

    // Loopback up is still no connection.
    QCOMPARE(ip({"link", "set", "lo", "up"}), 0);
    QCOMPARE(monitor.checkConnectivity(), Connectivity{none});

    // A pair of virtual Ethernet links (the dummy driver is not in every kernel): one end up
    // without its peer has no carrier, so it is not running and does not count.
    QCOMPARE(ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"}), 0);
    QCOMPARE(ip({"link", "set", "v0", "up"}), 0);
    QCOMPARE(monitor.checkConnectivity(), Connectivity{none});
    QCOMPARE(changes.count(), 0);

    // The peer comes up: both ends run, and the watch reports it by itself.
    QCOMPARE(ip({"link", "set", "v1", "up"}), 0);
    QVERIFY(changes.wait(10000));
    QCOMPARE(changes.at(0).at(0).value<Connectivity>(), Connectivity{ethernet});
    QCOMPARE(monitor.current(), Connectivity{ethernet});

    // And back to none when the links go away.
    QCOMPARE(ip({"link", "del", "v0"}), 0);
    QVERIFY(changes.wait(10000));
    QCOMPARE(changes.at(1).at(0).value<Connectivity>(), Connectivity{none});
    QCOMPARE(changes.count(), 2);
}

QTEST_GUILESS_MAIN(TestConnectivity)
#include "test_connectivity.moc"
