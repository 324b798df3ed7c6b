/*
 * Brings up the emulator, then kelvo-localcloud writing to it. It then points the process's
 * settings and Firebase app at both and signs in the test physician with a Google ID token from
 * the cloud. Each failing step leaves its reason in m_error and ends the sequence. seed() and
 * reseed() later refill the database through the program's seed command.
 */
#include "signed_in_local_cloud.h"

#include "coro_wait.h"

#include "platform/config/build_settings.h"
#include "platform/firebase/auth/firebase_auth.h"
#include "platform/firebase/firebase_app.h"

namespace kelvo::test {

QString SignedInLocalCloud::emulatorAddress() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_emulator.port());
}

bool SignedInLocalCloud::start(ManualClock *clock)
{
    if (!m_emulator.start()) {
        // This flag is set on every failed emulator start, whatever the reason.
        m_emulatorMissing = true;
        m_error = m_emulator.errorString();
        return false;
    }
    m_cloud = std::make_unique<LocalCloudProcess>(QStringList{QStringLiteral("--firestore"), emulatorAddress()});
    if (!m_cloud->start(&m_error))
        return false;
    BuildSettings settings = m_cloud->settings();
    // Firestore goes to the same emulator that the cloud writes to.
    settings.firebase.firestoreHost = emulatorAddress();
    BuildSettings::setCurrent(settings);
    // Settings are made current and the app initialized before sign-in, so the sign-in reaches the
    // auth host that settings() set to the local cloud.
    FirebaseApp::initializeApp(settings.firebase);
    m_projectId = settings.firebase.projectId;

    const QString token = m_cloud->providerIdToken();
    if (token.isEmpty()) {
        m_error = QStringLiteral("the local cloud gave no Google ID token");
        return false;
    }
    try {
        waitFor(auth::FirebaseAuth::instance().signInWithCredential(auth::AuthCredential::google(token)), 60000, clock);
    } catch (const std::exception &error) {
        m_error = QStringLiteral("sign-in failed: ") + QString::fromUtf8(error.what());
        return false;
    }
    const std::optional<auth::User> user = auth::FirebaseAuth::instance().currentUser();
    if (!user) {
        m_error = QStringLiteral("nobody is signed in after the sign-in");
        return false;
    }
    m_uid = user->uid;
    return true;
}

bool SignedInLocalCloud::reseed(QString *output)
{
    if (!m_emulator.clear(m_projectId)) {
        if (output)
            *output = QStringLiteral("the emulator could not be cleared");
        return false;
    }
    return seed(output);
}

bool SignedInLocalCloud::seed(QString *output)
{
    // Only exit code 0 counts; a timeout or crash of the command gives -1 and so false.
    return LocalCloudProcess::runCommand({QStringLiteral("seed"), QStringLiteral("--config"), QStringLiteral("local"),
                                          QStringLiteral("--firestore"), emulatorAddress()},
                                         output)
        == 0;
}

} // namespace kelvo::test
