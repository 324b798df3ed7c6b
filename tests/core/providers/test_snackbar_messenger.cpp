// The snackbar messenger: one message at a time on the installed host, or the console line.

#include "core/providers/snackbar_provider.h"
#include "platform/async/manual_clock.h"
#include "platform/log/console_log.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace kelvo;

namespace {

const QString nullLine = QStringLiteral("[SnackbarMessenger] ScaffoldMessengerState is null, message: ");

// A shell that records what it was asked to show, with the time of the manual clock.
class RecordingHost final : public QObject, public SnackbarHost
{
public:
    explicit RecordingHost(const ManualClock &clock)
        : m_clock(clock)
    {
    }

    void showSnackbar(const QString &message) override
    {
        if (message == QLatin1String("boom"))
            throw std::runtime_error("no room for a snack bar");
        events << QStringLiteral("%1 show %2").arg(elapsed()).arg(message);
    }
    void hideSnackbar() override { events << QStringLiteral("%1 hide").arg(elapsed()); }

    QStringList events;

private:
    qint64 elapsed() const { return m_start.msecsTo(m_clock.now()); }

    const ManualClock &m_clock;
    QDateTime m_start = m_clock.now();
};

} // namespace

class TestSnackbarMessenger : public QObject
{
    Q_OBJECT

private slots:
    // Without an installed shell the message is printed and nothing else happens.
    void withoutHostOnlyPrints()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        ConsoleLogCapture console;
        Scope root;
        root.read(snackbarMessageProvider)->setMessage(QStringLiteral("Failed to delete patient"));
        QCOMPARE(console.lines(), QStringList{nullLine + QStringLiteral("Failed to delete patient")});
        QCOMPARE(clock.pendingCount(), 0);
        QVERIFY(!root.read(snackbarMessageProvider)->isShowing());
    }

    // Messages given together show one after another, each for its duration (3 s unless
    // given), through the host the shell installed in the messenger's key.
    void oneMessageAtATime()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        ConsoleLogCapture console;
        Scope root;
        SnackbarMessenger &messenger = *root.read(snackbarMessageProvider);
        RecordingHost host(clock);
        root.read(scaffoldMessengerKeyProvider)->install(&host, &host);
        QCoreApplication::processEvents(); // the key is kept by the messenger, not by that read

        messenger.setMessage(QStringLiteral("first"));
        messenger.setMessage(QStringLiteral("second"), 1s);
        messenger.setMessage(QStringLiteral("third"));
        QCOMPARE(host.events, QStringList{"0 show first"});
        QCOMPARE(messenger.waitingCount(), 2);

        clock.advance(2999ms);
        QCOMPARE(host.events.size(), 1);
        clock.advance(1ms);
        clock.advance(1s);
        clock.advance(3s);
        QCOMPARE(host.events, (QStringList{"0 show first", "3000 hide", "3000 show second", "4000 hide",
                                           "4000 show third", "7000 hide"}));
        QVERIFY(!messenger.isShowing());
        QVERIFY(console.lines().isEmpty());

        // Closed early by the physician: the next one shows at once.
        messenger.setMessage(QStringLiteral("fourth"));
        messenger.setMessage(QStringLiteral("fifth"));
        clock.advance(500ms);
        messenger.hideCurrentSnackBar();
        QCOMPARE(host.events.mid(6), (QStringList{"7000 show fourth", "7500 hide", "7500 show fifth"}));
        clock.advance(3s);
        QCOMPARE(host.events.last(), QStringLiteral("10500 hide"));
    }

    // A host that fails is reported on the console; the next message still shows. Messages
    // waiting when the shell goes away are printed, not lost silently.
    void failuresAndAShellThatGoes()
    {
        ManualClock clock;
        ScopedClock installed(clock);
        ConsoleLogCapture console;
        auto key = std::make_shared<ScaffoldMessengerKey>();
        SnackbarMessenger messenger(key);
        auto host = std::make_unique<RecordingHost>(clock);
        key->install(host.get(), host.get());

        messenger.setMessage(QStringLiteral("boom"));
        messenger.setMessage(QStringLiteral("after"));
        QCOMPARE(console.lines(),
                 QStringList{QStringLiteral("[SnackbarMessenger] Error showing snackbar: no room for a snack bar")});
        QCOMPARE(host->events, QStringList{"0 show after"});

        messenger.setMessage(QStringLiteral("waiting"));
        host.reset();
        QCOMPARE(key->currentState(), nullptr);
        clock.advance(3s);
        QCOMPARE(console.lines().last(), nullLine + QStringLiteral("waiting"));
        messenger.setMessage(QStringLiteral("later"));
        QCOMPARE(console.lines().last(), nullLine + QStringLiteral("later"));
    }
};

QTEST_GUILESS_MAIN(TestSnackbarMessenger)
#include "test_snackbar_messenger.moc"
