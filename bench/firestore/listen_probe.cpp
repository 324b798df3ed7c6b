// The first live listener on a freshly started emulator, for our client and the official Node
// client side by side: each round starts two emulators, seeds a physician's profile in both, and
// at the same moment lets each client listen to that profile while it reads it and merges a
// sign-in's fields into it. A client "stalls" when its listener has not shown the write within
// the time-out. Run several copies at once to see it under load.
//   listen_probe --node-script bench/firestore/node/listen_probe.js [--rounds N] [--warmups N] [--timeout MS]
#include "coro_wait.h"
#include "emulator_token.h"
#include "firestore_emulator.h"

#include "platform/firebase/firestore/firestore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

using namespace kelvo::firestore;

namespace {

const QString project = QStringLiteral("kelvo-probe");
const QString uid = QStringLiteral("physician-probe");

FirestoreSettings settingsFor(int port, const QString &token)
{
    FirestoreSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.useTls = false;
    settings.projectId = project;
    settings.tokenSource = std::make_shared<StaticTokenSource>(token);
    return settings;
}

Map seededProfile()
{
    return {{QStringLiteral("firstName"), QStringLiteral("Seeded")},
            {QStringLiteral("email"), QStringLiteral("probe@kelvo.local")},
            {QStringLiteral("isApproved"), true},
            {QStringLiteral("onBoardingCompleted"), true}};
}

Map signInFields()
{
    return {{QStringLiteral("firstName"), QStringLiteral("Alex")},
            {QStringLiteral("lastName"), QStringLiteral("Morgan")},
            {QStringLiteral("updatedAt"), Value::serverTimestamp()}};
}

struct Outcome
{
    qint64 firstSnapshotMs = -1;
    qint64 writeSeenMs = -1;
    QString written = QStringLiteral("pending"); // "ok" or the write's error
};

QCoro::Task<> readThenMerge(DocumentReference profile, Outcome *outcome)
{
    try {
        QCoro::Task<DocumentSnapshot> read = profile.get();
        co_await std::move(read);
        const Map fields = signInFields();
        QCoro::Task<> write = profile.set(fields, SetOptions::merge());
        co_await std::move(write);
        outcome->written = QStringLiteral("ok");
    } catch (const std::exception &error) {
        outcome->written = QString::fromUtf8(error.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("node-script"), QStringLiteral("The Node client's probe (bench/firestore/node/listen_probe.js)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds, each on fresh emulators."), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("warmups"), QStringLiteral("Reads and writes before the listener."), QStringLiteral("n"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("timeout"), QStringLiteral("How long a listener may take to show the write."),
                      QStringLiteral("ms"), QStringLiteral("20000")});
    parser.process(app);
    const QString script = parser.value(QStringLiteral("node-script"));
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();
    const int timeoutMs = parser.value(QStringLiteral("timeout")).toInt();
    const int warmups = parser.value(QStringLiteral("warmups")).toInt();
    const QString token = kelvo::test::emulatorIdToken(project, uid);

    int ourStalls = 0;
    int nodeStalls = 0;
    for (int round = 1; round <= rounds; ++round) {
        kelvo::test::FirestoreEmulator ourEmulator;
        kelvo::test::FirestoreEmulator nodeEmulator;
        for (kelvo::test::FirestoreEmulator *emulator : {&ourEmulator, &nodeEmulator}) {
            // Another program may take the free port first: a few tries.
            for (int attempt = 1; !emulator->start(); ++attempt) {
                if (attempt == 3) {
                    std::fprintf(stderr, "listen_probe: %s\n", qPrintable(emulator->errorString()));
                    return 1;
                }
            }
        }
        for (kelvo::test::FirestoreEmulator *emulator : {&ourEmulator, &nodeEmulator}) {
            const int port = emulator->port();
            // A loaded machine may keep a freshly started emulator from answering for a while.
            Firestore admin(settingsFor(port, QStringLiteral("owner")));
            for (int attempt = 1;; ++attempt) {
                try {
                    kelvo::test::waitFor(admin.doc(QStringLiteral("users/") + uid).set(seededProfile()));
                    break;
                } catch (const FirestoreException &error) {
                    if (error.code() != ErrorCode::Unavailable || attempt == 5)
                        throw;
                }
            }
        }

        // Warm the emulator's reads and writes up (as earlier tests would), so that a write
        // lands while its first listener is still being set up.
        for (kelvo::test::FirestoreEmulator *emulator : {&ourEmulator, &nodeEmulator}) {
            Firestore physician(settingsFor(emulator->port(), token));
            const DocumentReference profile = physician.doc(QStringLiteral("users/") + uid);
            for (int i = 0; i < warmups; ++i) {
                kelvo::test::waitFor(profile.get());
                kelvo::test::waitFor(profile.set({{QStringLiteral("warm"), i}}, SetOptions::merge()));
            }
        }

        QProcess node;
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!script.isEmpty()) {
            node.start(QStringLiteral("node"), {script, QString::number(nodeEmulator.port()), project, uid, token,
                                                QString::number(timeoutMs)});
        }

        Outcome ours;
        QElapsedTimer clock;
        clock.start();
        Firestore db(settingsFor(ourEmulator.port(), token));
        const DocumentReference profile = db.doc(QStringLiteral("users/") + uid);
        ListenerRegistration registration = profile.addSnapshotListener([&](const DocumentSnapshot &snapshot) {
            if (ours.firstSnapshotMs < 0)
                ours.firstSnapshotMs = clock.elapsed();
            if (ours.writeSeenMs < 0 && snapshot.get(QStringLiteral("firstName")) == Value(QStringLiteral("Alex")))
                ours.writeSeenMs = clock.elapsed();
        });
        QCoro::Task<> signIn = readThenMerge(profile, &ours);
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()
               && (ours.writeSeenMs < 0 || ours.written == QLatin1String("pending") || node.state() != QProcess::NotRunning))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        registration.remove();
        node.waitForFinished(timeoutMs + 30000);
        const QString nodeOutput = QString::fromUtf8(node.readAllStandardOutput()).trimmed();
        const bool nodeStalled = nodeOutput.contains(QStringLiteral("write_seen_ms=-1 write=ok"));

        // Only a write that was made and not seen is a stall.
        ourStalls += ours.writeSeenMs < 0 && ours.written == QLatin1String("ok") ? 1 : 0;
        nodeStalls += nodeStalled ? 1 : 0;
        std::printf("round %d: ours first_snapshot_ms=%lld write_seen_ms=%lld write=%s | %s\n", round, ours.firstSnapshotMs,
                    ours.writeSeenMs, qPrintable(ours.written), qPrintable(nodeOutput));
        std::fflush(stdout);
    }
    std::printf("ours_stalls: %d\nnode_stalls: %d\nrounds: %d\n", ourStalls, nodeStalls, rounds);
    return 0;
}
