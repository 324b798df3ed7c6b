#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace kelvo {

// The Firebase project the app talks to and where each of its services is reached. An empty
// emulator host means the production service over TLS; a host ("127.0.0.1:9099") means the
// local cloud's plaintext stand-in on that address.
struct FirebaseOptions
{
    QString apiKey;
    QString appId;
    QString projectId;
    QString authEmulatorHost;
    QString functionsEmulatorHost;
    QString firestoreHost; // host:port of the Firestore service
    bool firestoreTls = true;

    // Base of the Identity Toolkit ("…/v1/") and secure-token ("…/v1/") REST services.
    QUrl identityToolkitBaseUrl() const;
    QUrl secureTokenBaseUrl() const;
    // The address of one callable function in a region.
    QUrl callableFunctionUrl(const QString &region, const QString &name) const;
};

// The Google OAuth client of the desktop sign-in.
struct GoogleClientSettings
{
    QString clientId;
    QString serverClientId;
    QString clientSecret; // installed-app secret; not confidential, may be empty
    QUrl authorizationUrl;
    QUrl tokenUrl;
};

// The product's web portal (account creation and browser sign-in).
struct PortalSettings
{
    QString scheme = QStringLiteral("https");
    QString host;

    QUrl url(const QString &path) const; // scheme://host + path
};

// What the settings' About tab shows: the product's web host (its name, and the start page
// a click opens) and the owner's notice (a label and its text).
struct AboutSettings
{
    QString webHostName;
    QUrl webHostUrl; // scheme://host with no path
    QString ownerNoticeLabel;
    QString ownerNotice;
};

class SettingsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The build settings: one configuration file per environment (config/<name>.json, compiled in
// as :/config/<name>.json). The local cloud's is the default.
struct BuildSettings
{
    QString environment;
    FirebaseOptions firebase;
    GoogleClientSettings google;
    PortalSettings portal;
    AboutSettings about;
    QUrl feedUrl;
    QString defaultDsn;

    // Throws SettingsError with a clear message when the text is not a settings object.
    static BuildSettings fromJson(const QJsonObject &object);
    // A name ("local", "production") reads the built-in file; anything with a '/' or ending
    // in ".json" reads that file from disk.
    static BuildSettings load(const QString &nameOrPath);

    // The choice made at start: the argument "--config=NAME|PATH" (or "--config NAME|PATH"),
    // else the environment variable KELVO_CONFIG, else "local".
    static QString selectedConfig(const QStringList &arguments);

    // The settings in force in this process. Until set, the selection made by the program's
    // arguments (selectedConfig of QCoreApplication::arguments()) is loaded on first use.
    // Throws SettingsError when that configuration cannot be read.
    static const BuildSettings &current();
    static void setCurrent(const BuildSettings &settings);
};

} // namespace kelvo
