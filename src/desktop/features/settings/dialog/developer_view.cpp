/*
 * Builds the Developer tab as one bordered card of three tiles: restart (whose secondary tap logs
 * the patient cache), a test error, and a model dropdown. The dropdown is bound to
 * modelNameProvider, which build watches and chooseModel writes through runReportingFailure.
 * Restart and the cache dump catch their own errors and report them on the console or in a
 * snackbar; the test error alone is left uncaught.
 */
#include "desktop/features/settings/dialog/developer_view.h"

#include "core/providers/ai_pipeline/state_error.h"
#include "core/providers/note_preferences.h"
#include "core/providers/snackbar_provider.h"
#include "core/providers/storage_repository_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/dialog/outlined_dropdown.h"
#include "desktop/features/settings/dialog/view_parts.h"
#include "desktop/features/settings/dialog/wrap_list_tile.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "platform/async/async_error.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"
#include "platform/system/app_restarter.h"

#include <QBoxLayout>
#include <QFrame>

namespace kelvo {

const QStringList DeveloperView::kModelNames{
    QStringLiteral("gemini-2.5-flash"),
    QStringLiteral("gemini-3.1-pro-preview"),
    QStringLiteral("gemini-3.5-flash"),
    QStringLiteral("gemini-3.8-flash"),
};

namespace {

IconView *trailingIcon(const QString &name)
{
    auto *icon = new IconView(name, 24);
    icon->setColorRole(&ColorScheme::onSurfaceVariant);
    return icon;
}

// The co_return makes this a coroutine, so the throw is captured in the returned task instead of
// escaping the call.
QCoro::Task<> raiseTestError()
{
    throw StateError("This is a test error for Sentry");
    co_return;
}

} // namespace

DeveloperView::DeveloperView(QWidget *parent)
    : QWidget(parent)
    , m_models(new OutlinedDropdown)
    , m_restart(nullptr)
    , m_testError(nullptr)
    , m_model(nullptr)
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(settingsview::heading(QStringLiteral("Developer Tools"), this));
    column->addSpacing(20);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("developerCard"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_restart = new WrapListTile(QStringLiteral("restart_alt"), QStringLiteral("Restart Application"),
                                 QStringLiteral("Perform a full app restart"), trailingIcon(QStringLiteral("refresh")), card);
    // One tile answers two gestures: a plain tap restarts, and a secondary tap only writes to the
    // console.
    m_restart->onTap = [this] { restart(); };
    m_restart->onSecondaryTap = [this] { printDemographics(); };
    m_testError = new WrapListTile(QStringLiteral("bug_report"), QStringLiteral("Test Sentry Exception"),
                                   QStringLiteral("Throw a test error to verify logging"),
                                   trailingIcon(QStringLiteral("error_outline")), card);
    // Not caught here: it reaches the application's error hooks, as any unexpected error does.
    m_testError->onTap = [] { runDetached(raiseTestError()); };
    // Each model name is both the label and the value of its item, so showValue in build matches
    // the stored string directly.
    for (const QString &name : kModelNames)
        m_models->addItem(name, name);
    m_models->setMinimumWidth(220);
    m_model = new WrapListTile(QStringLiteral("smart_toy"), QStringLiteral("Model Name"), QStringLiteral("Change the AI model"),
                               m_models, card);
    rows->addWidget(m_restart);
    rows->addWidget(settingsview::divider(card));
    rows->addWidget(m_testError);
    rows->addWidget(settingsview::divider(card));
    rows->addWidget(m_model);
    column->addWidget(card);
    column->addStretch(1);

    // A choice is written to the provider straight away; the value the dropdown shows then follows
    // the watched provider in build.
    connect(m_models, &OutlinedDropdown::chosen, this, [this](const QString &name) { chooseModel(name); });
    // The border colour is reapplied on each theme change, so the card follows light and dark.
    ThemeFollower::attach(this, [card] {
        const ColorScheme &colors = activeTheme().colors;
        card->setStyleSheet(QStringLiteral("QFrame#developerCard { border: 1px solid %1; border-radius: 12px; }")
                                .arg(styleSheetColor(colors.outlineVariant)));
    });
    m_ref.setBuild([this] { build(); });
}

void DeveloperView::build()
{
    // A stored name that is not offered marks no item.
    m_models->showValue(m_ref.watch(modelNameProvider));
}

// A false result and a thrown error give the same snackbar; only the thrown error is also logged.
void DeveloperView::restart()
{
    try {
        if (!AppRestarter::instance()->restart())
            m_ref.read(snackbarMessageProvider)->setMessage(QStringLiteral("Could not restart the application."));
    } catch (...) {
        consoleLog(QStringLiteral("Error restarting the application: ") + describeException(std::current_exception()));
        m_ref.read(snackbarMessageProvider)->setMessage(QStringLiteral("Could not restart the application."));
    }
}

// The count line comes first, then one line per id in QMap key order, each listing its field names
// joined by commas: two patients give three lines, and an empty cache gives only the count line.
QStringList DeveloperView::demographicsLines(const QMap<QString, firestore::Map> &demographics)
{
    QStringList lines{QStringLiteral("Patient demographics cache: %1 patients").arg(demographics.size())};
    for (auto it = demographics.cbegin(); it != demographics.cend(); ++it)
        lines.append(it.key() + QStringLiteral(": ") + it.value().keys().join(QStringLiteral(", ")));
    return lines;
}

// Reading the cache is the only guarded step: on error one line is logged and nothing else is
// printed.
void DeveloperView::printDemographics()
{
    QMap<QString, firestore::Map> demographics;
    try {
        demographics = m_ref.read(storageRepositoryProvider)->patientDemographicsMap();
    } catch (...) {
        consoleLog(QStringLiteral("Error reading the patient cache: ") + describeException(std::current_exception()));
        return;
    }
    for (const QString &line : demographicsLines(demographics))
        consoleLog(line);
}

// Saves without waiting; a failure ends as a console line and a snackbar.
void DeveloperView::chooseModel(const QString &name)
{
    runReportingFailure(m_ref.notifier(modelNameProvider).setString(name), m_ref.read(snackbarMessageProvider),
                        {QStringLiteral("Failed to save the model name: "), QStringLiteral("Could not save the model name.")});
}

} // namespace kelvo
