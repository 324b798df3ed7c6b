#include "platform/reporting/report_scrubber.h"

#include <QRegularExpression>
#include <QUrl>

namespace kelvo::reporting {

namespace {

const QString filtered = QStringLiteral("[Filtered]");

// An address with a scheme: everything up to white space or a quote.
const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\\s\"'<>`]+"));
    return pattern;
}

QString scrubAddress(const QString &address)
{
    QUrl url(address);
    if (!url.isValid()) {
        // Keep only what stands before a query or fragment, without user information.
        QString kept = address.section(QRegularExpression(QStringLiteral("[?#]")), 0, 0);
        const qsizetype at = kept.indexOf(QLatin1Char('@'));
        if (at >= 0)
            kept = kept.left(kept.indexOf(QStringLiteral("://")) + 3) + kept.mid(at + 1);
        return kept;
    }
    const bool hadQuery = url.hasQuery() || url.hasFragment();
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    QString kept = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (hadQuery)
        kept += QLatin1Char('?') + filtered;
    return kept;
}

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

const QList<Rule> &secretRules()
{
    static const QList<Rule> rules{
        // An Authorization header's value, to the end of its line.
        {QRegularExpression(QStringLiteral("\\b((?:proxy-)?authorization)\\s*[:=]\\s*[^\\r\\n]*"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1: ") + filtered},
        {QRegularExpression(QStringLiteral("\\b(bearer|basic)\\s+[A-Za-z0-9._~+/=-]+"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1 ") + filtered},
        // JSON Web Tokens (ID tokens): three base64url parts, the first one a JSON object.
        {QRegularExpression(QStringLiteral("\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*")), filtered},
        // key=value or "key": "value" pairs whose key names a secret (headers such as
        // x-goog-api-key too).
        {QRegularExpression(QStringLiteral("\\b((?:access|id|refresh|secure|custom)?_?token|api[_-]?key|password|secret|"
                                           "client_secret|code_verifier|oobCode)(\\\"?\\s*[=:]\\s*\\\"?)[^\\s\"&,;}]+"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1\\2") + filtered},
        // An OAuth redirect's authorization code and state, in a query without its address
        // ("/callback?code=…&state=…", "code=…&state=…").
        {QRegularExpression(QStringLiteral("(?<=[?&])(code|state)=[^\\s&#\"'<>]*")), QStringLiteral("\\1=") + filtered},
        {QRegularExpression(QStringLiteral("\\b(code|state)=[^\\s&#\"'<>]*(?=&)")), QStringLiteral("\\1=") + filtered},
    };
    return rules;
}

} // namespace

QString scrubReportText(const QString &text)
{
    QString result;
    qsizetype last = 0;
    auto matches = addressPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        result += scrubAddress(match.captured());
        last = match.capturedEnd();
    }
    result += text.mid(last);
    for (const Rule &rule : secretRules())
        result.replace(rule.pattern, rule.replacement);
    return result;
}

QString scrubRoutePath(const QString &path)
{
    const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return end < 0 ? path : path.left(end);
}

} // namespace kelvo::reporting
