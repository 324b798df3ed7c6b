#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelvo::firestore {

// Where the client takes the ID token it sends as "authorization: Bearer <token>". The auth
// layer implements it; `forceRefresh` is set after the service refused a token as
// unauthenticated. An empty token sends no authorization (unauthenticated access).
class TokenSource
{
public:
    virtual ~TokenSource() = default;
    virtual QCoro::Task<QString> token(bool forceRefresh) = 0;
};

// A fixed token: "owner" for the emulator's administrator access, or a test user's token.
class StaticTokenSource final : public TokenSource
{
public:
    explicit StaticTokenSource(QString token) : m_token(std::move(token)) {}
    QCoro::Task<QString> token(bool forceRefresh) override;

private:
    QString m_token;
};

} // namespace kelvo::firestore
