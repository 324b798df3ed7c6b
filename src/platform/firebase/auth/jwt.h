#pragma once

#include <QJsonObject>
#include <QString>

#include <stdexcept>

namespace kelvo::auth {

class JwtError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The payload (claims) of a JSON Web Token, without any check of its signature: the service
// that receives the token checks it. Throws JwtError when the text is not three dot-separated
// base64url parts whose middle one is a JSON object. The message never repeats the token.
QJsonObject decodeJwtPayload(const QString &token);

// An unsigned token ("alg": "none", empty signature), as emulators accept them.
QString encodeUnsignedJwt(const QJsonObject &payload);

} // namespace kelvo::auth
