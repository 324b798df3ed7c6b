// kelvo-localcloud: the local stand-in of Kelvo's cloud side.
//
//   kelvo-localcloud [serve]  serves, on 127.0.0.1, the Identity Toolkit and secure-token
//                             endpoints, a Google sign-in stand-in, the web portal's sign-in and
//                             account pages and the four callable functions, which write to the
//                             Firestore service given by --firestore, the update feed
//                             (/appcast.xml, offering --feed-version) and an error-report sink
//                             (/api/1/envelope/, listed at /localcloud/error-reports). Prints
//                             "kelvo-localcloud listening on http://127.0.0.1:PORT" once it
//                             accepts requests.
//   kelvo-localcloud seed     makes the test physician an approved, onboarded user with sample
//                             patients in that Firestore service, then exits.
//   kelvo-localcloud hosts    prints the addresses the settings give the local cloud
//                             ("cloud HOST:PORT") and the database ("firestore HOST:PORT").

#include "admin_database.h"
#include "local_cloud.h"
#include "seed.h"

#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/reporting/dsn.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

using namespace kelvo;

namespace {

// Seeds the database, then ends the event loop with 0 on success or 1 on any exception. main's
// app.exec() returns that value as the exit code.
QCoro::Task<> seed(firestore::Firestore database, localcloud::TestPhysician physician)
{
    try {
        const localcloud::SeedResult result = co_await localcloud::seedPhysician(database, physician);
        consoleLog(QStringLiteral("kelvo-localcloud: seeded physician %1 with %2 patients").arg(result.uid).arg(result.patientIds.size()));
        QCoreApplication::exit(0);
    } catch (...) {
        consoleLog(QStringLiteral("kelvo-localcloud: seeding failed: ") + describeException(std::current_exception()));
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-localcloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvo's local cloud"));
    parser.addHelpOption();
    // At most one positional command is allowed; none means serve.
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve (default), seed or hosts."), QStringLiteral("[command]"));
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Settings name or file (default: local)."),
                                          QStringLiteral("name|path"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1; 0 picks a free one (default: the settings' auth host)."),
                                        QStringLiteral("port"));
    const QCommandLineOption firestoreOption(
        QStringLiteral("firestore"),
        QStringLiteral("The Firestore emulator's HOST:PORT (default: the settings' Firestore host); \"none\": no database."),
        QStringLiteral("host:port"));
    // The default of 3600 applies when the option is absent.
    const QCommandLineOption lifetimeOption(QStringLiteral("token-lifetime"), QStringLiteral("ID token lifetime in seconds."),
                                            QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption emailOption(QStringLiteral("physician-email"), QStringLiteral("The test physician's e-mail."),
                                         QStringLiteral("email"));
    const QCommandLineOption givenOption(QStringLiteral("physician-first-name"), QStringLiteral("The test physician's first name."),
                                         QStringLiteral("name"));
    const QCommandLineOption familyOption(QStringLiteral("physician-last-name"), QStringLiteral("The test physician's last name."),
                                          QStringLiteral("name"));
    const QCommandLineOption feedVersionOption(QStringLiteral("feed-version"),
                                               QStringLiteral("The version the update feed offers (default: the app's own)."),
                                               QStringLiteral("version"), QStringLiteral(KELVO_VERSION));
    parser.addOptions({configOption, portOption, firestoreOption, lifetimeOption, emailOption, givenOption, familyOption,
                       feedVersionOption});
    // QCommandLineParser::process prints help or an error and exits on --help or an unknown
    // option, so nothing below runs in those cases.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0, QStringLiteral("serve"));
    // More than one positional argument, or a word other than serve, seed or hosts, exits with
    // code 2 before any settings are read.
    if (positional.size() > 1 || !QStringList{QStringLiteral("serve"), QStringLiteral("seed"), QStringLiteral("hosts")}.contains(command)) {
        consoleLog(QStringLiteral("kelvo-localcloud: unknown command; use serve, seed or hosts"));
        return 2;
    }

    BuildSettings settings;
    try {
        // An explicit --config overrides the selected settings.
        settings = BuildSettings::load(parser.isSet(configOption) ? parser.value(configOption)
                                                                  : BuildSettings::selectedConfig({}));
    } catch (const SettingsError &error) {
        consoleLog(QStringLiteral("kelvo-localcloud: ") + QString::fromUtf8(error.what()));
        return 2;
    }

    localcloud::LocalCloudConfig config;
    config.projectId = settings.firebase.projectId;
    config.apiKey = settings.firebase.apiKey;
    config.googleClientId = settings.google.clientId;
    // toInt gives 0 for text that is not a number, so both "abc" and "10" become a 60 s lifetime.
    config.idTokenLifetimeSeconds = qMax(60, parser.value(lifetimeOption).toInt());
    config.firestoreAddress = parser.isSet(firestoreOption) ? parser.value(firestoreOption) : settings.firebase.firestoreHost;
    // "none" clears the address. The cloud then runs without a database, and seed refuses to run.
    if (config.firestoreAddress == QLatin1String("none"))
        config.firestoreAddress.clear();
    // Each physician field changes only when its option is given; otherwise the TestPhysician
    // defaults remain.
    if (parser.isSet(emailOption))
        config.physician.email = parser.value(emailOption);
    if (parser.isSet(givenOption))
        config.physician.givenName = parser.value(givenOption);
    if (parser.isSet(familyOption))
        config.physician.familyName = parser.value(familyOption);
    config.feedVersion = parser.value(feedVersionOption);
    // The error-report sink takes the public key of the settings' default DSN.
    if (const auto dsn = reporting::Dsn::parse(settings.defaultDsn))
        config.reportKey = dsn->publicKey;

    quint16 port = QUrl(QStringLiteral("http://") + settings.firebase.authEmulatorHost).port(9099);
    if (parser.isSet(portOption))
        port = quint16(parser.value(portOption).toUInt());

    // hosts only prints the derived addresses, without listening. The firestore line has nothing
    // after the word when the address was cleared.
    if (command == QLatin1String("hosts")) {
        consoleLog(QStringLiteral("cloud 127.0.0.1:%1").arg(port));
        consoleLog(QStringLiteral("firestore ") + config.firestoreAddress);
        return 0;
    }
    if (command == QLatin1String("seed")) {
        // Seeding needs a database, so with no address it exits with 2 before starting the event
        // loop.
        if (config.firestoreAddress.isEmpty()) {
            consoleLog(QStringLiteral("kelvo-localcloud: seed needs a Firestore service (--firestore HOST:PORT)"));
            return 2;
        }
        runDetached(seed(localcloud::adminDatabase(config.firestoreAddress, config.projectId), config.physician));
        return app.exec();
    }

    // The cloud lives on main's stack until app.exec() returns, so every route stays mounted while
    // the loop runs.
    localcloud::LocalCloud cloud(config);
    const quint16 listening = cloud.listen(port);
    if (listening == 0) {
        consoleLog(QStringLiteral("kelvo-localcloud: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    // Printed only after a successful listen; the port shown is the one actually bound, which
    // matters when port 0 was asked for.
    consoleLog(QStringLiteral("kelvo-localcloud listening on http://127.0.0.1:%1").arg(listening));
    return app.exec();
}
