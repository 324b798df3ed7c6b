/*
 * Shows one of three pages in a stacked layout: a loading spinner, an error text, or the profile
 * content. The page is picked each time build runs, which is the build registered with m_ref and
 * reads the profile through watch. The content page has a header (avatar, name, e-mail), a divider
 * and a column of InfoRow widgets that every successful build deletes and makes again. isLoading
 * and errorText read back which page is current, so they report what the last build chose.
 */
#include "desktop/features/settings/dialog/profile_view.h"

#include "core/providers/user_stream_provider.h"
#include "desktop/features/settings/dialog/info_row.h"
#include "desktop/features/settings/dialog/profile_avatar.h"
#include "desktop/features/settings/dialog/view_parts.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"

#include <QBoxLayout>
#include <QStackedLayout>

namespace kelvo {

// Initialisers run in the header's declaration order, which puts m_content before m_avatar, m_name
// and m_email, so these get a real parent. The avatar's radius of 40 gives an 80 × 80 size hint.
// m_rowsColumn has no parent until it is added to the column below.
ProfileView::ProfileView(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedLayout(this))
    , m_loading(new QWidget(this))
    , m_error(new PlainLabel(this))
    , m_content(new QWidget(this))
    , m_avatar(new ProfileAvatar(40, m_content))
    , m_name(new PlainLabel(m_content))
    , m_email(new PlainLabel(m_content))
    , m_rowsColumn(new QVBoxLayout)
    , m_ref(this)
{
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ProgressSpinner(m_loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    // Both the loading page and the error page keep at least 200 px, so the tab does not shrink to
    // the height of a spinner or of one line.
    m_loading->setMinimumHeight(200);

    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setMinimumHeight(200);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(20);
    header->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    m_name->setTextStyle(24, 700);
    m_name->setElideMode(Qt::ElideRight);
    m_email->setTextStyle(14);
    m_email->setElideMode(Qt::ElideRight);
    // A stretch above and below centres the name and e-mail pair vertically against the 80 px
    // avatar.
    names->addStretch(1);
    names->addWidget(m_name);
    names->addWidget(m_email);
    names->addStretch(1);
    header->addLayout(names, 1);
    column->addLayout(header);
    column->addSpacing(20);
    column->addWidget(settingsview::divider(m_content));
    column->addSpacing(12);
    m_rowsColumn->setSpacing(4);
    column->addLayout(m_rowsColumn);
    column->addStretch(1);

    // The first widget added becomes current, so the loading page shows until the first build
    // picks another.
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_error);
    m_pages->addWidget(m_content);

    // Only the e-mail takes the theme's secondary colour, and it is set again through
    // ThemeFollower.
    ThemeFollower::attach(this, [this] { setTextColor(m_email, activeTheme().colors.secondary); });
    m_ref.setBuild([this] { build(); });
}

void ProfileView::build()
{
    // The error is checked first, so a failed profile shows the error page even if it also carries
    // a value.
    const AsyncValue<UserModel> profile = m_ref.watch(userStreamProvider);
    if (profile.hasError()) {
        m_error->setText(QStringLiteral("Error loading user info: ") + profile.error().message);
        m_pages->setCurrentWidget(m_error);
        return;
    }
    const UserModel *user = profile.valueOrNull();
    if (!user) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    // A missing photo address becomes an empty string, which makes the avatar show its icon.
    m_avatar->setPhotoUrl(user->photoURL().value_or(QString()));
    m_name->setText(user->name());
    m_email->setText(user->email());

    // The rows are made anew on every build, so a flag that turns off drops its row. For example,
    // a developer with debug mode and a photo gets six rows, and the same profile without those
    // flags gets three.
    qDeleteAll(m_rows);
    m_rows.clear();
    auto add = [this](const QString &label, const QString &value) {
        auto *row = new InfoRow(label, value, m_content);
        m_rowsColumn->addWidget(row);
        m_rows.append(row);
    };
    add(QStringLiteral("First Name"), user->firstName());
    add(QStringLiteral("Last Name"), user->lastName());
    // A missing count is shown as "0".
    add(QStringLiteral("Patients seen:"), QString::number(user->patientsSeen().value_or(0)));
    if (user->isDeveloper())
        add(QStringLiteral("Developer Mode"), QStringLiteral("Enabled"));
    if (user->debugMode())
        add(QStringLiteral("Debug Mode"), QStringLiteral("Enabled"));
    if (user->photoURL())
        add(QStringLiteral("Photo URL"), *user->photoURL());
    m_pages->setCurrentWidget(m_content);
}

// This is also true before the first build, since loading is the initial page.
bool ProfileView::isLoading() const
{
    return m_pages->currentWidget() == m_loading;
}

QString ProfileView::errorText() const
{
    // m_error keeps its old text after the profile recovers, so the current page is checked rather
    // than the text.
    return m_pages->currentWidget() == m_error ? m_error->text() : QString();
}

QString ProfileView::nameText() const
{
    return m_name->text();
}

QString ProfileView::emailText() const
{
    return m_email->text();
}

} // namespace kelvo
