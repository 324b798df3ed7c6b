// kelvo-localcloud: the local stand-in of Kelvo's cloud side. Serves, on 127.0.0.1, the
// Identity Toolkit and secure-token endpoints, a Google sign-in stand-in, the web portal's
// sign-in and account pages and the four callable functions. Prints
// "kelvo-localcloud listening on http://127.0.0.1:PORT" once it accepts requests.

#include "local_cloud.h"

#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

using namespace kelvo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvo-localcloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvo's local cloud"));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Settings name or file (default: local)."),
                                          QStringLiteral("name|path"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1; 0 picks a free one (default: the settings' auth host)."),
                                        QStringLiteral("port"));
    const QCommandLineOption lifetimeOption(QStringLiteral("token-lifetime"), QStringLiteral("ID token lifetime in seconds."),
                                            QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption emailOption(QStringLiteral("physician-email"), QStringLiteral("The test physician's e-mail."),
                                         QStringLiteral("email"));
    const QCommandLineOption givenOption(QStringLiteral("physician-first-name"), QStringLiteral("The test physician's first name."),
                                         QStringLiteral("name"));
    const QCommandLineOption familyOption(QStringLiteral("physician-last-name"), QStringLiteral("The test physician's last name."),
                                          QStringLiteral("name"));
    parser.addOptions({configOption, portOption, lifetimeOption, emailOption, givenOption, familyOption});
    parser.process(app);

    BuildSettings settings;
    try {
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
    config.idTokenLifetimeSeconds = qMax(60, parser.value(lifetimeOption).toInt());
    if (parser.isSet(emailOption))
        config.physician.email = parser.value(emailOption);
    if (parser.isSet(givenOption))
        config.physician.givenName = parser.value(givenOption);
    if (parser.isSet(familyOption))
        config.physician.familyName = parser.value(familyOption);

    quint16 port = QUrl(QStringLiteral("http://") + settings.firebase.authEmulatorHost).port(9099);
    if (parser.isSet(portOption))
        port = quint16(parser.value(portOption).toUInt());

    localcloud::LocalCloud cloud(config);
    const quint16 listening = cloud.listen(port);
    if (listening == 0) {
        consoleLog(QStringLiteral("kelvo-localcloud: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    consoleLog(QStringLiteral("kelvo-localcloud listening on http://127.0.0.1:%1").arg(listening));
    return app.exec();
}
