#pragma once

#include <QString>

namespace kelvo::test {

// An unsigned ID token (alg "none") that the Firestore emulator accepts as a signed-in user:
// iss https://securetoken.google.com/PROJECT, aud PROJECT, sub and user_id the uid, signed in
// with Google. Valid for an hour from now (the emulator does not check expiry).
QString emulatorIdToken(const QString &projectId, const QString &uid, const QString &email = {});

} // namespace kelvo::test
