/*
 * Builds the About tab from build settings: a tinted card with the logo, product line, version and
 * owner notice, and a link tile below it. The version comes from an auto-disposing future provider
 * that build watches through m_ref, showing a spinner in place of the text while it loads. A tap
 * on the tile emits closeRequested at once and starts a detached task that waits kOpenDelay before
 * opening the web host's root address.
 */
#include "desktop/features/settings/dialog/about_view.h"

#include "core/theme/theme_color.h"
#include "desktop/features/settings/dialog/view_parts.h"
#include "desktop/features/settings/dialog/wrap_list_tile.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "platform/async/async_error.h"
#include "platform/async/clock.h"
#include "platform/async/detached_task.h"
#include "platform/config/build_settings.h"
#include "platform/log/console_log.h"
#include "platform/system/app_version.h"
#include "platform/system/url_opener.h"

#include <QBoxLayout>
#include <QFrame>

namespace kelvo {

// The task yields applicationVersion() without awaiting anything first.
const FutureProvider<QString> aboutVersionProvider =
    FutureProvider<QString>::autoDispose([](Ref &) -> QCoro::Task<QString> { co_return applicationVersion(); });

namespace {

// Opens the web host's start page once the dialog has gone; an address that cannot be opened
// is skipped.
QCoro::Task<> openLater(QUrl address, std::chrono::milliseconds delay)
{
    // The sleep is awaited outside the try, so only errors from canOpen and open are caught and
    // logged.
    QCoro::Task<> waited = Clock::instance().sleep(delay);
    co_await std::move(waited);
    try {
        UrlOpener &opener = UrlOpener::instance();
        // An address the opener says it cannot handle ends the task quietly, with no log line.
        if (!opener.canOpen(address))
            co_return;
        QCoro::Task<bool> opened = opener.open(address);
        // The bool that open yields is not looked at; only a thrown error is logged.
        co_await std::move(opened);
    } catch (...) {
        consoleLog(QStringLiteral("Could not open the web host: ") + describeException(std::current_exception()));
    }
}

// This only names the frame; its tinted background comes from the view's style sheet, which
// matches this object name.
QFrame *tintedCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("aboutCard"));
    return card;
}

} // namespace

AboutView::AboutView(QWidget *parent)
    : QWidget(parent)
    , m_versionSpinner(new ProgressSpinner(16, 2))
    , m_version(new PlainLabel)
    , m_webHost(nullptr)
    , m_ref(this)
{
    const AboutSettings &about = BuildSettings::current().about;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(settingsview::heading(QStringLiteral("About"), this));
    column->addSpacing(20);

    QFrame *card = tintedCard(this);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(14);
    auto *brand = new QHBoxLayout;
    brand->setSpacing(16);
    auto *logo = new QFrame(card);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    logo->setFixedSize(52, 52);
    auto *logoLayout = new QVBoxLayout(logo);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    auto *logoIcon = new IconView(QStringLiteral("health_and_safety"), 30, logo);
    logoIcon->setColorRole(&ColorScheme::onPrimary);
    logoLayout->addWidget(logoIcon, 0, Qt::AlignCenter);
    brand->addWidget(logo);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *product = new PlainLabel(QStringLiteral("Kelvo"), card);
    product->setTextStyle(20, 700);
    names->addStretch(1);
    names->addWidget(product);
    names->addWidget(settingsview::blockText(QStringLiteral("The physician's AI sidekick"), card));
    names->addStretch(1);
    brand->addLayout(names, 1);
    cardColumn->addLayout(brand);

    // Each row is preceded by a divider and reparents its value widget into the card, with the
    // label on the left and the value pushed right by a stretch.
    auto addRow = [&](const QString &label, QWidget *value) {
        cardColumn->addWidget(settingsview::divider(card));
        auto *row = new QHBoxLayout;
        auto *name = new PlainLabel(label, card);
        name->setTextStyle(14, 500);
        row->addWidget(name);
        row->addStretch(1);
        value->setParent(card);
        row->addWidget(value, 0, Qt::AlignVCenter);
        cardColumn->addLayout(row);
    };
    // The spinner and the label share one row widget, so build can switch which of the two shows
    // in the same place.
    auto *versionBox = new QWidget(card);
    auto *versionRow = new QHBoxLayout(versionBox);
    versionRow->setContentsMargins(0, 0, 0, 0);
    m_versionSpinner->setParent(versionBox);
    m_version->setParent(versionBox);
    m_version->setTextStyle(14);
    versionRow->addWidget(m_versionSpinner);
    versionRow->addWidget(m_version);
    addRow(QStringLiteral("Current Version"), versionBox);
    auto *notice = new PlainLabel(about.ownerNotice);
    notice->setTextStyle(14);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addRow(about.ownerNoticeLabel, notice);
    column->addWidget(card);
    column->addSpacing(16);

    QFrame *linkCard = tintedCard(this);
    auto *linkColumn = new QVBoxLayout(linkCard);
    linkColumn->setContentsMargins(0, 0, 0, 0);
    auto *trailing = new IconView(QStringLiteral("open_in_new"), 20);
    trailing->setColorRole(&ColorScheme::onSurfaceVariant);
    m_webHost = new WrapListTile(QStringLiteral("language"), about.webHostName,
                                 QStringLiteral("Visit ") + about.webHostName + QStringLiteral(" to view policies or report issues"),
                                 trailing, linkCard);
    m_webHost->setCornerRadius(12);
    m_webHost->onTap = [this] { openWebHost(); };
    linkColumn->addWidget(m_webHost);
    column->addWidget(linkCard);
    column->addStretch(1);

    // The card rule is set on the view itself, so both tinted cards pick it up by object name; the
    // logo gets its own solid primary fill.
    ThemeFollower::attach(this, [this, logo] {
        const ColorScheme &colors = activeTheme().colors;
        setStyleSheet(QStringLiteral("QFrame#aboutCard { background: %1; border-radius: 12px; }")
                          .arg(styleSheetColor(withOpacity(colors.primary, 0.06))));
        logo->setStyleSheet(QStringLiteral("QFrame#aboutLogo { background: %1; border-radius: 12px; }")
                                .arg(styleSheetColor(colors.primary)));
    });
    // build watches aboutVersionProvider through m_ref, so the version row is filled there rather
    // than here.
    m_ref.setBuild([this] { build(); });
}

void AboutView::build()
{
    const AsyncValue<QString> version = m_ref.watch(aboutVersionProvider);
    // The spinner shows only while loading with no earlier value; a reload that still holds an old
    // value keeps showing that text.
    const bool reading = version.isLoading() && !version.hasValue();
    m_versionSpinner->setVisible(reading);
    m_version->setVisible(!reading);
    if (reading)
        return;
    // An error, a missing value or text that is only whitespace all fall back to kFallbackVersion.
    const QString *text = version.hasError() ? nullptr : version.valueOrNull();
    m_version->setText(text && !text->trimmed().isEmpty() ? *text : QString::fromLatin1(kFallbackVersion));
}

bool AboutView::isReadingVersion() const
{
    // Uses isHidden rather than isVisible, so the answer holds even while the view itself is not
    // on screen.
    return !m_versionSpinner->isHidden();
}

QString AboutView::versionText() const
{
    // Empty while the spinner is up, since the label is hidden then.
    return m_version->isHidden() ? QString() : m_version->text();
}

void AboutView::openWebHost()
{
    // Only the scheme, host, user info and port are kept: path, query and fragment are cleared, so
    // any deeper page in the configured address is reduced to the host's start page.
    QUrl address = BuildSettings::current().about.webHostUrl;
    address.setPath(QString());
    address.setQuery(QString());
    address.setFragment(QString());
    // The detached task holds only the address and the delay, so the dialog can close and this
    // view can go before the delay ends; it is started before closeRequested is emitted.
    runDetached(openLater(address, kOpenDelay));
    emit closeRequested();
}

} // namespace kelvo
