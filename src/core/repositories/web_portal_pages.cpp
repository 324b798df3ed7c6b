/*
 * Builds the two self-contained HTML pages shown in the browser after a web-portal sign-in. Both
 * are wrapped in one shared template with inline styles.
 */
#include "core/repositories/web_portal_pages.h"

namespace kelvo {

namespace {

QString page(const QString &title, const QString &card)
{
    // %1 receives the escaped title and %2 the card markup as given, so the card must already be
    // valid HTML. A single arg call fills both placeholders in one pass, so a "%2" inside the
    // title is not replaced again.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
               "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
               "font-family:-apple-system,'Segoe UI',Roboto,Helvetica,Arial,sans-serif;background:#f5f5f7;color:#1d1d1f}"
               ".card{width:50%;min-width:280px;max-width:600px;box-sizing:border-box;padding:32px;background:#ffffff;"
               "border:1px solid #e0e0e0;border-radius:12px;box-shadow:0 4px 16px rgba(0,0,0,0.08);text-align:center}"
               "h1{font-size:24px;margin:0 0 16px}p{font-size:16px;line-height:1.5;margin:8px 0}a{color:#0066cc}"
               "</style></head><body><div class=\"card\">%2</div></body></html>")
        .arg(title.toHtmlEscaped(), card);
}

} // namespace

QString webPortalSuccessPage(const QString &portalHost, const QString &portalUrl)
{
    // The link points at portalUrl, while the visible text is portalHost followed by "/portal"
    // (host H shows "H/portal"). Both are HTML-escaped, so a quote or ampersand cannot break the
    // markup.
    return page(QStringLiteral("Successfully Authenticated!"),
                QStringLiteral("<h1>Successfully Authenticated!</h1>"
                               "<p>If this is your first time signing in, please complete your account setup at "
                               "<a href=\"%1\">%2</a></p>"
                               "<p>Otherwise you may now safely close this window.</p>")
                    .arg(portalUrl.toHtmlEscaped(), (portalHost + QStringLiteral("/portal")).toHtmlEscaped()));
}

QString webPortalFailurePage()
{
    // Fixed text with no caller input, so nothing here needs escaping.
    return page(QStringLiteral("Sign-in failed"),
                QStringLiteral("<h1>Sign-in failed</h1>"
                               "<p>Kelvo could not sign you in with this account.</p>"
                               "<p>Please close this window, return to Kelvo and try again.</p>"));
}

} // namespace kelvo
