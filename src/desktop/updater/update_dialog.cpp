/*
 * Builds the dialog that reports one update check. headingFor and messageFor turn the outcome's
 * kind into text, and the constructor lays out heading, message and buttons in a fixed-size column
 * styled with the given theme. Only an available update gets "Open Download Page"; clicking it
 * starts openInBrowser as a detached coroutine and accepts the dialog at once, without waiting for
 * the browser. The outcome is held by value, so the download page stays available for as long as
 * the dialog exists.
 */
#include "desktop/updater/update_dialog.h"

#include "core/theme/theme_kind.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/system/url_opener.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

using Kind = UpdateCheckOutcome::Kind;

QString headingFor(const UpdateCheckOutcome &outcome)
{
    switch (outcome.kind) {
    case Kind::UpdateAvailable:
        return QStringLiteral("A new version of Kelvo is available");
    case Kind::UpToDate:
        return QStringLiteral("Kelvo is up to date");
    case Kind::FeedUnreachable:
    case Kind::FeedUnreadable:
        // The two failure kinds share the heading returned after the switch.
        break;
    }
    return QStringLiteral("Update check failed");
}

QString messageFor(const UpdateCheckOutcome &outcome)
{
    switch (outcome.kind) {
    case Kind::UpdateAvailable:
        // Example: offered "2.1.0" and running "2.0.3" read "Kelvo 2.1.0 is available; you have
        // 2.0.3." The multi-argument arg() fills both markers in one pass, so a "%1" inside a
        // version is not filled again.
        return QStringLiteral("Kelvo %1 is available; you have %2. Open the download page to get the new version, "
                              "then install it.")
            .arg(outcome.offeredVersion, outcome.runningVersion);
    case Kind::UpToDate:
        return QStringLiteral("Kelvo %1 is the newest version available.").arg(outcome.runningVersion);
    case Kind::FeedUnreachable:
        return QStringLiteral("Kelvo could not reach the update server. Check the internet connection and try again "
                              "later.");
    case Kind::FeedUnreadable:
        // An unreadable feed uses the message returned after the switch.
        break;
    }
    return QStringLiteral("Kelvo could not read the version the update server offers. Try again later.");
}

// The URL is taken by value, so the coroutine keeps its own copy across the suspension, even after
// the dialog that started it is gone.
QCoro::Task<> openInBrowser(QUrl page)
{
    UrlOpener &opener = UrlOpener::instance();
    bool opened = false;
    // A URL the opener says it cannot open is not tried, and it is logged just like a failed open.
    if (opener.canOpen(page)) {
        QCoro::Task<bool> opening = opener.open(page);
        opened = co_await std::move(opening);
    }
    if (!opened)
        consoleLog(QStringLiteral("Could not open the download page"));
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateCheckOutcome &outcome, const AppTheme &theme, QWidget *parent)
    : QDialog(parent)
    , m_outcome(outcome)
{
    setWindowTitle(QStringLiteral("Software Update"));
    setProperty(themekind::property, themekind::screen);
    setPalette(theme.palette);
    setStyleSheet(theme.styleSheet);
    setAutoFillBackground(true);

    // Each label gets word wrap and its own text colour, set through its palette.
    const auto textIn = [](PlainLabel *label, const QColor &color) {
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    m_heading = new PlainLabel(headingFor(outcome));
    m_heading->setTextStyle(20, 700);
    textIn(m_heading, theme.colors.onSurface);
    m_message = new PlainLabel(messageFor(outcome));
    m_message->setTextStyle(15);
    textIn(m_message, theme.colors.onSurfaceVariant);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    // An offered update makes "Later" the outlined secondary button and the download button the
    // filled one; otherwise "OK" is filled.
    const bool offersUpdate = outcome.kind == Kind::UpdateAvailable;
    m_close = new QPushButton(offersUpdate ? QStringLiteral("Later") : QStringLiteral("OK"));
    m_close->setProperty(themekind::property, offersUpdate ? themekind::outlinedButton : themekind::filledButton);
    // Both "Later" and "OK" reject; only opening the download page accepts.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_close);
    if (offersUpdate) {
        m_download = new QPushButton(QStringLiteral("Open Download Page"));
        m_download->setProperty(themekind::property, themekind::filledButton);
        // One button is the default: download when an update is offered, the close button
        // otherwise, so Enter triggers that one.
        m_download->setDefault(true);
        connect(m_download, &QPushButton::clicked, this, &UpdateDialog::openDownloadPage);
        buttons->addWidget(m_download);
    } else {
        m_close->setDefault(true);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(0);
    column->addWidget(m_heading);
    column->addSpacing(10);
    column->addWidget(m_message);
    column->addSpacing(24);
    column->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint. The 420-pixel labels set below
    // therefore fix its width (476 with the 28-pixel margins on each side, unless the button row
    // is wider).
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_heading->setFixedWidth(420);
    m_message->setFixedWidth(420);
}

QString UpdateDialog::heading() const
{
    return m_heading->text();
}

QString UpdateDialog::message() const
{
    return m_message->text();
}

void UpdateDialog::openDownloadPage()
{
    // The coroutine keeps running, and logs if the page cannot be opened, after the dialog has
    // already been accepted.
    runDetached(openInBrowser(m_outcome.downloadPage));
    accept();
}

} // namespace kelvo
