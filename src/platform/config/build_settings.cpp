/*
 * Loads the app's build configuration from JSON and derives service addresses from it. load turns
 * a name into a compiled-in resource path or takes a disk path, parses the file and hands the
 * object to fromJson. fromJson throws SettingsError when a required section or text is missing,
 * and fills defaults for optional fields. current keeps one process-wide copy: its first call
 * loads the configuration that selectedConfig picks from the command line or the environment, and
 * setCurrent can replace that copy at any time. The FirebaseOptions methods choose production
 * HTTPS addresses or plaintext emulator addresses, depending on whether an emulator host is set.
 */
#include "platform/config/build_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

namespace kelvo {

namespace {

std::optional<BuildSettings> &currentSettings()
{
    // Empty until current() loads settings or setCurrent() stores them; as a function-local static
    // it is built on first use.
    static std::optional<BuildSettings> settings;
    return settings;
}

// Without an emulator host the service name becomes the HTTPS host; with one, it becomes the first
// path segment on that host over plain HTTP. Both forms end in "/v1/", so callers append method
// names as text.
QUrl emulatorOrProduction(const QString &emulatorHost, const QString &service)
{
    if (emulatorHost.isEmpty())
        return QUrl(QStringLiteral("https://%1/v1/").arg(service));
    return QUrl(QStringLiteral("http://%1/%2/v1/").arg(emulatorHost, service));
}

// Fails for a missing key as well as for a non-text value, because an absent key gives an
// undefined value, which is not a string; an empty string still passes.
QString requiredText(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw SettingsError(QStringLiteral("settings: \"%1\" in \"%2\" must be a text").arg(key, where).toStdString());
    return value.toString();
}

// A missing section is undefined rather than an object, so it is refused too.
QJsonObject requiredObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        throw SettingsError(QStringLiteral("settings: \"%1\" must be an object").arg(key).toStdString());
    return value.toObject();
}

} // namespace

QUrl FirebaseOptions::identityToolkitBaseUrl() const
{
    return emulatorOrProduction(authEmulatorHost, QStringLiteral("identitytoolkit.googleapis.com"));
}

QUrl FirebaseOptions::secureTokenBaseUrl() const
{
    return emulatorOrProduction(authEmulatorHost, QStringLiteral("securetoken.googleapis.com"));
}

QUrl FirebaseOptions::callableFunctionUrl(const QString &region, const QString &name) const
{
    QUrl url;
    // In production, region and project form the host name and the function name is the path. For
    // region "r1", project "p" and name "ping", the host starts with "r1-p" and the path is
    // "/ping". The emulator instead uses the path "/p/r1/ping" on its own host.
    if (functionsEmulatorHost.isEmpty()) {
        url.setScheme(QStringLiteral("https"));
        url.setHost(region + QLatin1Char('-') + projectId + QStringLiteral(".cloudfunctions.net"));
        url.setPath(QLatin1Char('/') + name);
    } else {
        url = QUrl(QStringLiteral("http://") + functionsEmulatorHost);
        url.setPath(QStringLiteral("/%1/%2/%3").arg(projectId, region, name));
    }
    return url;
}

QUrl PortalSettings::url(const QString &path) const
{
    return QUrl(scheme + QStringLiteral("://") + host + path);
}

BuildSettings BuildSettings::fromJson(const QJsonObject &object)
{
    BuildSettings settings;
    // Optional fields are read through toString, so a missing or non-text value becomes an empty
    // string instead of an error.
    settings.environment = object.value(QStringLiteral("environment")).toString();

    const QJsonObject firebase = requiredObject(object, QStringLiteral("firebase"));
    const QString fb = QStringLiteral("firebase");
    settings.firebase.apiKey = requiredText(firebase, QStringLiteral("apiKey"), fb);
    settings.firebase.appId = firebase.value(QStringLiteral("appId")).toString();
    settings.firebase.projectId = requiredText(firebase, QStringLiteral("projectId"), fb);
    settings.firebase.authEmulatorHost = firebase.value(QStringLiteral("authEmulatorHost")).toString();
    settings.firebase.functionsEmulatorHost = firebase.value(QStringLiteral("functionsEmulatorHost")).toString();
    settings.firebase.firestoreHost = requiredText(firebase, QStringLiteral("firestoreHost"), fb);
    // A missing or non-boolean value leaves TLS on.
    settings.firebase.firestoreTls = firebase.value(QStringLiteral("firestoreTls")).toBool(true);

    const QJsonObject google = requiredObject(object, QStringLiteral("google"));
    const QString g = QStringLiteral("google");
    settings.google.clientId = requiredText(google, QStringLiteral("clientId"), g);
    settings.google.serverClientId = google.value(QStringLiteral("serverClientId")).toString();
    settings.google.clientSecret = google.value(QStringLiteral("clientSecret")).toString();
    settings.google.authorizationUrl = QUrl(requiredText(google, QStringLiteral("authorizationUrl"), g));
    settings.google.tokenUrl = QUrl(requiredText(google, QStringLiteral("tokenUrl"), g));

    const QJsonObject portal = requiredObject(object, QStringLiteral("portal"));
    // A missing scheme means https.
    settings.portal.scheme = portal.value(QStringLiteral("scheme")).toString(QStringLiteral("https"));
    settings.portal.host = requiredText(portal, QStringLiteral("host"), QStringLiteral("portal"));

    // The web host defaults to the portal's.
    const QJsonObject about = object.value(QStringLiteral("about")).toObject();
    settings.about.webHostName = about.value(QStringLiteral("webHost")).toString(settings.portal.host);
    settings.about.webHostUrl = QUrl(about.value(QStringLiteral("webHostUrl")).toString(settings.portal.url(QString()).toString()));
    settings.about.ownerNoticeLabel = about.value(QStringLiteral("ownerNoticeLabel")).toString();
    settings.about.ownerNotice = about.value(QStringLiteral("ownerNotice")).toString();

    settings.feedUrl = QUrl(object.value(QStringLiteral("feedUrl")).toString());
    settings.defaultDsn = object.value(QStringLiteral("defaultDsn")).toString();
    return settings;
}

BuildSettings BuildSettings::load(const QString &nameOrPath)
{
    // The choice is made on the text alone: "local" becomes the resource ":/config/local.json",
    // while "dir/x" or "x.json" are opened from disk, relative paths against the working
    // directory.
    const bool isPath = nameOrPath.contains(QLatin1Char('/')) || nameOrPath.endsWith(QStringLiteral(".json"));
    const QString path = isPath ? nameOrPath : QStringLiteral(":/config/%1.json").arg(nameOrPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("settings: cannot read the configuration \"%1\"").arg(nameOrPath).toStdString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A document that parses but is not an object, such as an array, is refused as well as one
    // that fails to parse.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw SettingsError(QStringLiteral("settings: the configuration \"%1\" is not a JSON object (%2)")
                                .arg(nameOrPath, error.errorString())
                                .toStdString());
    return fromJson(document.object());
}

QString BuildSettings::selectedConfig(const QStringList &arguments)
{
    const QString option = QStringLiteral("--config");
    // The first matching argument wins: {"app", "--config", "production"} gives "production" and
    // {"app", "--config=a/b.json"} gives "a/b.json". A bare "--config" as the last argument has no
    // value, so the search falls through to the environment.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(option + QLatin1Char('=')))
            return argument.mid(option.size() + 1);
        if (argument == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
    }
    const QString fromEnvironment = qEnvironmentVariable("KELVO_CONFIG");
    return fromEnvironment.isEmpty() ? QStringLiteral("local") : fromEnvironment;
}

const BuildSettings &BuildSettings::current()
{
    auto &settings = currentSettings();
    // Without a QCoreApplication the argument list is empty, so only KELVO_CONFIG or "local"
    // decides. If load throws, nothing is stored and the next call tries again.
    if (!settings)
        settings = load(selectedConfig(QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList()));
    return *settings;
}

void BuildSettings::setCurrent(const BuildSettings &settings)
{
    currentSettings() = settings;
}

} // namespace kelvo
