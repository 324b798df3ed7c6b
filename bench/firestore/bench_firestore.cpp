// Round trip of a write observed by a listener on the Firestore emulator, for our client and,
// in the same run and against the same emulator, for the official Node client; and the peak
// memory of a listener holding 1,000 documents. Prints "name: value" lines.
#include "coro_wait.h"
#include "firestore_emulator.h"

#include "platform/firebase/firestore/firestore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <vector>
#include <cstdio>

using namespace kelvo::firestore;

namespace {

// Used for this client and passed to the Node script, so both runs share one project on the
// emulator.
const QString project = QStringLiteral("kelvo-bench");

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

// Resident memory of this process in MB: "VmRSS" now or "VmHWM" (the peak).
double memoryMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // A file that cannot be read, or a missing key, gives 0.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void print(const char *name, double value)
{
    std::printf("%s: %.3f\n", name, value);
    // Flushing each line lets a program reading the pipe see every figure as soon as it is
    // printed.
    std::fflush(stdout);
}

// Each round writes a new value and waits until the listener has seen it.
QList<double> roundTrips(Firestore &db, int warmup, int rounds)
{
    const DocumentReference doc = db.doc(QStringLiteral("bench/doc"));
    // The seed of -1 makes the first measured write a real change, and awaited starts at -2 so
    // that a snapshot of the seed never counts as seen.
    kelvo::test::waitFor(doc.set({{QStringLiteral("i"), -1}}));
    qint64 awaited = -2;
    bool seen = false;
    // The listener only raises a flag. awaited and seen are declared before registration, so they
    // outlive it.
    ListenerRegistration registration = doc.addSnapshotListener([&](const DocumentSnapshot &snapshot) {
        if (snapshot.get(QStringLiteral("i")).toInteger() == awaited)
            seen = true;
    });
    QList<double> times;
    for (int i = 0; i < warmup + rounds; ++i) {
        awaited = i;
        seen = false;
        QElapsedTimer timer;
        // The timer spans both the write's acknowledgement and the listener's report, so each
        // figure is the whole round trip.
        timer.start();
        kelvo::test::waitFor(doc.set({{QStringLiteral("i"), i}}));
        // WaitForMoreEvents blocks until the next event instead of spinning.
        while (!seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // With the defaults, rounds 0 to 19 warm up and rounds 20 to 219 give 200 times in
        // milliseconds.
        if (i >= warmup)
            times << double(timer.nsecsElapsed()) / 1e6;
    }
    return times;
}

// Peak memory once a listener holds 1,000 documents (written beforehand).
void listenerMemory(Firestore &db)
{
    const CollectionReference many = db.collection(QStringLiteral("bench_many"));
    std::vector<QCoro::Task<>> writes;
    // Ids are zero-padded to four digits, d0000 to d0999, so their order as strings matches n.
    for (int i = 0; i < 1000; ++i) {
        writes.push_back(many.doc(QStringLiteral("d%1").arg(i, 4, 10, QLatin1Char('0')))
                          .set({{QStringLiteral("n"), i},
                                {QStringLiteral("firstName"), QStringLiteral("Patient %1").arg(i)},
                                {QStringLiteral("notes"), Array{QStringLiteral("General: Alert, No Apparent Distress."),
                                                               QStringLiteral("HEENT: Normocephalic, Atraumatic.")}},
                                {QStringLiteral("updatedAt"), Value::serverTimestamp()}}));
    }
    // Every write's task is kept and awaited in turn, so all 1,000 documents exist before the
    // listener starts.
    for (QCoro::Task<> &write : writes)
        kelvo::test::waitFor(std::move(write));
    writes.clear();
    // The baseline is read after the writes have finished and their tasks are gone, so the added
    // figure counts only what the listener brings in.
    const double before = memoryMb("VmRSS:");
    qsizetype held = 0;
    ListenerRegistration registration = many.orderBy(QStringLiteral("n")).addSnapshotListener(
        [&](const QuerySnapshot &snapshot) { held = snapshot.size(); });
    // The snapshot's size reaches 1,000 only once the listener holds every document, and events
    // are pumped until then.
    while (held < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // VmHWM is the peak of this whole process so far, including the round-trip phase and the
    // writes.
    print("listener_1000_docs_peak_mb", memoryMb("VmHWM:"));
    print("listener_1000_docs_added_mb", memoryMb("VmRSS:") - before);
}

// The Node client's figures, from its script run against the same emulator.
QMap<QString, double> nodeRoundTrips(const QString &script, int port, int warmup, int rounds)
{
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The Node client finds the emulator through FIRESTORE_EMULATOR_HOST, on the same port as this
    // run.
    env.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), QStringLiteral("127.0.0.1:%1").arg(port));
    env.insert(QStringLiteral("METADATA_SERVER_DETECTION"), QStringLiteral("none"));
    env.insert(QStringLiteral("KELVO_BENCH_PROJECT"), project);
    env.insert(QStringLiteral("KELVO_BENCH_WARMUP"), QString::number(warmup));
    env.insert(QStringLiteral("KELVO_BENCH_ROUNDS"), QString::number(rounds));
    node.setProcessEnvironment(env);
    // The script's stderr passes straight through, and only stdout is parsed.
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"), {script});
    // Waits up to five minutes; after that, whatever the script has printed is still parsed.
    node.waitForFinished(300000);
    QMap<QString, double> figures;
    // Matches the same "name: value" lines that print writes, one per line, and other lines are
    // ignored. For example, "node_roundtrip_median_ms: 4.210" gives that key and 4.21; the pattern
    // accepts no minus sign.
    static const QRegularExpression line(QStringLiteral("^(\\w+): ([0-9.]+)$"), QRegularExpression::MultilineOption);
    auto matches = line.globalMatch(QString::fromUtf8(node.readAllStandardOutput()));
    while (matches.hasNext()) {
        const auto match = matches.next();
        figures.insert(match.captured(1), match.captured(2).toDouble());
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("node-script"), QStringLiteral("The Node client's script (bench/firestore/node/bench.js)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Measured rounds."), QStringLiteral("n"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("warmup"), QStringLiteral("Rounds before measuring."), QStringLiteral("n"), QStringLiteral("20")});
    parser.process(app);
    // A value that is not a number reads as 0.
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();
    const int warmup = parser.value(QStringLiteral("warmup")).toInt();

    kelvo::test::FirestoreEmulator emulator;
    emulator.setJvmOptions({});
    if (!emulator.start(QString())) {
        std::fprintf(stderr, "bench_firestore: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }
    FirestoreSettings settings;
    settings.host = emulator.host();
    settings.port = emulator.port();
    settings.useTls = false;
    settings.projectId = project;
    settings.tokenSource = std::make_shared<StaticTokenSource>(QStringLiteral("owner"));
    Firestore db(settings);

    // An exception from the client ends the run with status 1, keeping the figures already
    // printed.
    try {
        const QList<double> ours = roundTrips(db, warmup, rounds);
        const double median = percentile(ours, 0.5);
        print("roundtrip_median_ms", median);
        print("roundtrip_p90_ms", percentile(ours, 0.9));

        if (parser.isSet(QStringLiteral("node-script"))) {
            const QMap<QString, double> node = nodeRoundTrips(parser.value(QStringLiteral("node-script")), emulator.port(), warmup, rounds);
            if (node.contains(QStringLiteral("node_roundtrip_median_ms"))) {
                const double nodeMedian = node.value(QStringLiteral("node_roundtrip_median_ms"));
                print("node_roundtrip_median_ms", nodeMedian);
                print("node_roundtrip_p90_ms", node.value(QStringLiteral("node_roundtrip_p90_ms")));
                // Above 1 means our median is slower than the Node client's: 6 ms against 4 ms
                // prints 1.500.
                print("ratio", median / nodeMedian);
            } else {
                std::fprintf(stderr, "bench_firestore: the Node client's run gave no figures\n");
            }
        }
        listenerMemory(db);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_firestore: %s\n", error.what());
        return 1;
    }
    return 0;
}
