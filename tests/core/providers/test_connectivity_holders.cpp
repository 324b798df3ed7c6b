// The connectivity and offline holders over a stand-in connectivity monitor.

#include "fake_connectivity_monitor.h"

#include "core/providers/connectivity_provider.h"

#include <QtTest>

using namespace kelvo;

namespace {

using FakeMonitor = test::FakeConnectivityMonitor;
using Kind = ConnectivityKind;

} // namespace

class TestConnectivityHolders : public QObject
{
    Q_OBJECT

private slots:
    // Offline exactly when there is no entry other than none. Empty and all-none lists are
    // offline, and one wifi or ethernet entry, even next to none, is online.
    void offlineRule_data()
    {
        QTest::addColumn<Connectivity>("connectivity");
        QTest::addColumn<bool>("offline");

        QTest::newRow("empty") << Connectivity{} << true;
        QTest::newRow("no connection") << Connectivity{Kind::none} << true;
        QTest::newRow("no connection twice") << Connectivity{Kind::none, Kind::none} << true;
        QTest::newRow("wifi") << Connectivity{Kind::wifi} << false;
        QTest::newRow("ethernet and other") << Connectivity{Kind::ethernet, Kind::other} << false;
        QTest::newRow("no connection and ethernet") << Connectivity{Kind::none, Kind::ethernet} << false;
    }

    // The offline holder follows the monitor: its reading at first, then each change.
    void offlineRule()
    {
        QFETCH(Connectivity, connectivity);
        QFETCH(bool, offline);

        // The monitor starts on ethernet, so the first value heard is false. checks == 1 shows the
        // monitor was asked once when the holder started.
        auto monitor = std::make_shared<FakeMonitor>(Connectivity{Kind::ethernet});
        Scope root({connectivityMonitorProvider.overrideWithValue(monitor)});
        QList<bool> seen;
        const Subscription subscription = root.listen(isOfflineProvider, [&](const bool &value) { seen << value; }, true);
        QCOMPARE(seen, QList<bool>{false});
        QCOMPARE(monitor->checks, 1);

        // After one change, the stream's value, the holder, the last value heard and the free
        // isOffline function must all agree.
        monitor->change(connectivity);
        QCOMPARE(root.read(connectivityProvider).value(), connectivity);
        QCOMPARE(root.read(isOfflineProvider), offline);
        QCOMPARE(seen.last(), offline);
        QCOMPARE(isOffline(connectivity), offline);
    }

    // Offline from the first reading; the monitor is watched only while someone observes.
    void followsWhileObserved()
    {
        // Starting on none makes the holder offline from the first reading, before any change.
        auto monitor = std::make_shared<FakeMonitor>(Connectivity{Kind::none});
        Scope root({connectivityMonitorProvider.overrideWithValue(monitor)});
        {
            const Subscription subscription = root.listen(isOfflineProvider, [](const bool &) {});
            QVERIFY(root.read(isOfflineProvider));
            QVERIFY(monitor->watched());
            monitor->change({Kind::wifi});
            QVERIFY(!root.read(isOfflineProvider));
        }
        // Processing events after the subscription ends lets the scope drop the unobserved
        // provider. It is then gone from the scope and the monitor is no longer watched.
        QCoreApplication::processEvents();
        QVERIFY(!root.contains(connectivityProvider));
        QVERIFY(!monitor->watched());
    }

    // Before the first reading, and when reading fails, the machine is not offline.
    void unknownIsOnline()
    {
        {
            // A stream that never emits leaves connectivity loading, and loading counts as online.
            Scope root({connectivityProvider.overrideWith([](Ref &) { return Stream<Connectivity>(); })});
            QVERIFY(root.read(connectivityProvider).isLoading());
            QVERIFY(!root.read(isOfflineProvider));
        }
        StreamController<Connectivity> source;
        Scope root({connectivityProvider.overrideWith([&](Ref &) { return source.stream(); })});
        const Subscription subscription = root.listen(isOfflineProvider, [](const bool &) {});
        source.add({Kind::none});
        QVERIFY(root.read(isOfflineProvider));
        // An error after an offline reading makes the holder read online again rather than keep
        // the last value.
        source.addError(AsyncError::fromMessage(QStringLiteral("no network interfaces")));
        QVERIFY(root.read(connectivityProvider).hasError());
        QVERIFY(!root.read(isOfflineProvider));
    }
};

QTEST_GUILESS_MAIN(TestConnectivityHolders)
#include "test_connectivity_holders.moc"
