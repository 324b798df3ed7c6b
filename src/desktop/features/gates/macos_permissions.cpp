/*
 * Builds the permissions panel of onboarding and keeps it in step with permissionsProvider. The
 * constructor stacks a progress spinner, an error label and the form from buildForm, then
 * registers build with the WidgetRef; build watches the provider, decides which of spinner, error
 * and form are visible, and copies the granted flags onto the three switches. A switch click goes
 * to toggled, which picks a request or a settings page from the switch's current state. Both
 * toggled and the settings buttons hand their task to runReportingFailure with the snackbar
 * messenger, so a failure becomes a message rather than an exception.
 */
#include "desktop/features/gates/macos_permissions.h"

#include "core/providers/permissions_provider.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/gates/permission_switch.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "platform/log/console_log.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Spells a bool as "true" or "false" for the console lines of describe and build.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A section title: the given text at size 16, weight 700.
PlainLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setTextStyle(16, 700);
    return label;
}

} // namespace

MacOSPermissions::MacOSPermissions(QWidget *parent)
    : QWidget(parent)
    , m_progress(new ProgressSpinner(this))
    , m_error(new PlainLabel(this))
    , m_ref(this)
{
    // m_form must exist before the layout adds it below, and before build, which hides and shows
    // it.
    m_form = buildForm();
    setObjectName(QStringLiteral("macOSPermissions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_error->setWordWrap(true);
    m_error->setSelectable(true);
    m_error->setObjectName(QStringLiteral("permissionsError"));
    column->addWidget(m_error);
    column->addWidget(m_form);
    // Recolours the error line with the theme's error colour on each theme change, so it is not
    // fixed at construction.
    ThemeFollower::attach(this, [this] { setTextColor(m_error, activeTheme().colors.error); });
    // Registered last, because build touches the spinner, the error line, the form and all three
    // switches made above.
    m_ref.setBuild([this] { build(); });
}

QWidget *MacOSPermissions::buildForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(heading(QStringLiteral("MacOS Permissions Required"), form));
    column->addSpacing(8);
    auto *switches = new QGridLayout;
    switches->setContentsMargins(0, 0, 0, 0);
    switches->setHorizontalSpacing(16);
    switches->setVerticalSpacing(6);
    // Puts the label in column 0 and the switch in column 1 of the given row. The click handler
    // captures the permission so that one slot, toggled, can serve all three switches.
    const auto addSwitch = [&](int row, const QString &label, Permission permission) {
        auto *text = new PlainLabel(label, form);
        text->setTextStyle(14);
        auto *toggle = new PermissionSwitch(form);
        connect(toggle, &QAbstractButton::clicked, this, [this, permission] { toggled(permission); });
        switches->addWidget(text, row, 0, Qt::AlignVCenter);
        switches->addWidget(toggle, row, 1, Qt::AlignVCenter | Qt::AlignLeft);
        return toggle;
    };
    m_microphone = addSwitch(0, QStringLiteral("Microphone permission:"), Permission::Microphone);
    m_screenRecording = addSwitch(1, QStringLiteral("Screen Recording permission:"), Permission::ScreenRecording);
    m_accessibility = addSwitch(2, QStringLiteral("Accessibility permission:"), Permission::Accessibility);
    m_microphone->setObjectName(QStringLiteral("microphoneSwitch"));
    m_screenRecording->setObjectName(QStringLiteral("screenRecordingSwitch"));
    m_accessibility->setObjectName(QStringLiteral("accessibilitySwitch"));
    // The empty third column takes the spare width, so the switches stay beside their labels
    // instead of drifting to the right edge.
    switches->setColumnStretch(2, 1);
    column->addLayout(switches);
    column->addSpacing(20);

    column->addWidget(heading(QStringLiteral("MacOS Recommended Settings"), form));
    column->addSpacing(8);
    // open is a pointer to a const PermissionsService member that returns a task, so all three
    // setting rows share one click handler. centred only changes the label's alignment.
    const auto addSetting = [&](const QString &text, const QString &button, bool centred,
                                QCoro::Task<> (PermissionsService::*open)() const) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        auto *label = new PlainLabel(text, form);
        label->setTextStyle(14);
        label->setWordWrap(true);
        if (centred)
            label->setAlignment(Qt::AlignCenter);
        auto *action = new QPushButton(button, form);
        action->setCursor(Qt::PointingHandCursor);
        connect(action, &QPushButton::clicked, this, [this, open] {
            // The service and the snackbar are both read through m_ref, so the click does nothing
            // while it has no scope.
            if (!m_ref.hasScope())
                return;
            // The service is read at click time, not at build time, and its opener is called
            // through the member pointer given to addSetting.
            const PermissionsService service = m_ref.read(permissionServiceProvider);
            runReportingFailure((service.*open)(), m_ref.read(snackbarMessageProvider),
                                FailureReport{QStringLiteral("Could not open settings: "),
                                              QStringLiteral("Could not open the settings")});
        });
        row->addWidget(label, 1);
        row->addWidget(action, 0, Qt::AlignVCenter);
        column->addLayout(row);
        column->addSpacing(8);
        return action;
    };
    m_missionControl = addSetting(QStringLiteral("If using the function keys, you must change Show Desktop\n"
                                                 "from F11 to another key or \"-\" in Mission Control:"),
                                  QStringLiteral("Mission Control Settings"), true, &PermissionsService::openMissionControl);
    m_functionKeys = addSetting(QStringLiteral("Set F1-F12 keys as standard function keys:"),
                                QStringLiteral("Function Keys Settings"), false, &PermissionsService::openFunctionKeysSettings);
    m_touchBar = addSetting(QStringLiteral("If you have a touchbar, set to always show F1-F12:"),
                            QStringLiteral("Touch Bar Settings"), false, &PermissionsService::openTouchBarSettings);
    m_missionControl->setObjectName(QStringLiteral("missionControlButton"));
    m_functionKeys->setObjectName(QStringLiteral("functionKeysButton"));
    m_touchBar->setObjectName(QStringLiteral("touchBarButton"));

    // One style sheet per theme serves all three setting buttons. The hover colour is the surface
    // with 8% of the primary colour laid over it.
    ThemeFollower::attach(form, [this] {
        const ColorScheme &c = activeTheme().colors;
        const QString style = QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                                             " border-radius: 10px; padding: 7px 14px; font-size: 13px; font-weight: 600; }"
                                             "QPushButton:hover { background-color: %4; }")
                                  .arg(styleSheetColor(c.surface), styleSheetColor(c.primary),
                                       styleSheetColor(c.outlineVariant), styleSheetColor(overlaid(c.surface, c.primary, 0.08)));
        for (QPushButton *button : {m_missionControl, m_functionKeys, m_touchBar})
            button->setStyleSheet(style);
    });
    return form;
}

// Maps each enum value to its switch; nullptr is reached only for a value outside the enum.
PermissionSwitch *MacOSPermissions::permissionSwitch(Permission permission) const
{
    switch (permission) {
    case Permission::Microphone:
        return m_microphone;
    case Permission::ScreenRecording:
        return m_screenRecording;
    case Permission::Accessibility:
        return m_accessibility;
    }
    return nullptr;
}

// A value is checked before an error, so a state holding both reads as its value. Example:
// accessibility true and the other two false gives "AppPermissions(accessibility: true,
// microphone: false, screenRecording: false)".
QString MacOSPermissions::describe(const AsyncValue<AppPermissions> &state)
{
    if (const AppPermissions *value = state.valueOrNull()) {
        return QStringLiteral("AppPermissions(accessibility: %1, microphone: %2, screenRecording: %3)")
            .arg(flag(value->accessibility), flag(value->microphone), flag(value->screenRecording));
    }
    if (state.hasError())
        return QStringLiteral("error: ") + state.error().message;
    return QStringLiteral("loading");
}

void MacOSPermissions::build()
{
    // Watching, not reading, ties this build to the provider's changes.
    const AsyncValue<AppPermissions> state = m_ref.watch(permissionsProvider);
    const AppPermissions *value = state.valueOrNull();
    consoleLog(QStringLiteral("provider: ") + describe(state));
    // Logs "null" when there is no value yet, whether the state is loading or failed.
    consoleLog(QStringLiteral("accessibility: ") + (value ? flag(value->accessibility) : QStringLiteral("null")));

    // A reading that follows a request keeps showing the last flags until it arrives.
    const bool showFlags = value && !state.hasError();
    // The spinner shows only when there is no value at all. An error hides the form even when an
    // earlier value is kept, while the switches below still receive that value.
    const bool loading = !value && state.isLoading();
    m_progress->setVisible(loading);
    m_error->setVisible(state.hasError());
    // The text is cleared when there is no error, so an old message cannot reappear if the label
    // is shown again.
    m_error->setText(state.hasError() ? QStringLiteral("Error: ") + state.error().message : QString());
    m_form->setVisible(showFlags);
    // With no value the switches keep whatever they last showed.
    if (value) {
        m_microphone->setOn(value->microphone);
        m_screenRecording->setOn(value->screenRecording);
        m_accessibility->setOn(value->accessibility);
    }
}

// The direction comes from the switch's displayed state: an off switch asks for the permission, an
// on switch opens that permission's settings page.
void MacOSPermissions::toggled(Permission permission)
{
    // The notifier and the snackbar come through m_ref, so without a scope the click is dropped.
    if (!m_ref.hasScope())
        return;
    PermissionsNotifier &permissions = m_ref.notifier(permissionsProvider);
    const bool turnOn = !permissionSwitch(permission)->isOn();
    // The immediately invoked lambda only picks the task. Accessibility breaks out of the switch
    // to the final return, which would also catch a value outside the enum.
    QCoro::Task<> action = [&]() -> QCoro::Task<> {
        switch (permission) {
        case Permission::Microphone:
            return turnOn ? permissions.requestMicrophone() : permissions.openMicrophoneSettings();
        case Permission::ScreenRecording:
            return turnOn ? permissions.requestScreenRecording() : permissions.openScreenRecordingSettings();
        case Permission::Accessibility:
            break;
        }
        return turnOn ? permissions.requestAccessibility() : permissions.openAccessibilitySettings();
    }();
    // The failure texts follow the same turnOn choice as the task: request texts for a request,
    // settings texts for opening settings.
    runReportingFailure(std::move(action), m_ref.read(snackbarMessageProvider),
                        FailureReport{turnOn ? QStringLiteral("Permission request failed: ")
                                             : QStringLiteral("Could not open settings: "),
                                      turnOn ? QStringLiteral("Could not request the permission")
                                             : QStringLiteral("Could not open the settings")});
}

} // namespace kelvo
