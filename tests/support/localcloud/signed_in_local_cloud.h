#pragma once

#include "firestore_emulator.h"
#include "local_cloud_process.h"

#include <QString>

#include <memory>

namespace kelvo {
class ManualClock;
}

namespace kelvo::test {

// What the end-to-end tests share: the Firestore emulator, kelvo-localcloud over it, the
// process's settings and Firebase app pointed at both, and the local cloud's test physician
// signed in with Google.
class SignedInLocalCloud
{
public:
    // Starts both and signs in (driving `clock` while it waits, when given). False, with
    // errorString(), when something failed; emulatorMissing() then tells a machine that has no
    // emulator, on which the tests skip.
    bool start(ManualClock *clock = nullptr);
    // Seeds the test physician and the sample patients (keeping what is there).
    bool seed(QString *output = nullptr);
    // Empties the database and seeds again.
    bool reseed(QString *output = nullptr);

    bool emulatorMissing() const { return m_emulatorMissing; }
    const QString &errorString() const { return m_error; }

    FirestoreEmulator &emulator() { return m_emulator; }
    LocalCloudProcess &cloud() { return *m_cloud; }
    QString emulatorAddress() const;
    const QString &projectId() const { return m_projectId; }
    const QString &uid() const { return m_uid; }

private:
    FirestoreEmulator m_emulator;
    std::unique_ptr<LocalCloudProcess> m_cloud;
    QString m_projectId;
    QString m_uid;
    QString m_error;
    bool m_emulatorMissing = false;
};

} // namespace kelvo::test
