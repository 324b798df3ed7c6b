/*
 * A full-width primary button that starts an AI session through the AI repository. Its stylesheet
 * is regenerated from the active theme. On a press it asks whether a recording is running: if so
 * it calls handlePositiveButtonPress, otherwise initialPress. Each call runs detached, with its
 * own failure message for the snack bar. withSpace() wraps a button in a parentless widget with
 * vertical margins.
 */
#include "desktop/features/navigation/begin_action_button.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"

#include <QVBoxLayout>

namespace kelvo {

BeginActionButton::BeginActionButton(bool compact, QWidget *parent)
    : QPushButton(compact ? QStringLiteral("Start") : QStringLiteral("Start AI Session"), parent)
    , m_ref(this)
{
    setObjectName(QStringLiteral("beginActionButton"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(36);
    // The button grows to fill its row's width but keeps a fixed height of at least 36.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ThemeFollower::attach(this, [this] { restyle(); });
    connect(this, &QPushButton::clicked, this, &BeginActionButton::press);
}

QWidget *BeginActionButton::withSpace(BeginActionButton *button)
{
    // The wrapper has no parent, and adding the button to its layout reparents the button. The
    // caller must put the wrapper into a layout or give it a parent.
    auto *wrapper = new QWidget;
    auto *layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, kVerticalSpace, 0, kVerticalSpace);
    layout->addWidget(button);
    return wrapper;
}

void BeginActionButton::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    // The selectors are qualified by the object name, so the rules reach only this button. Hover
    // mixes in 8% of onPrimary and pressed mixes in 12%.
    setStyleSheet(QStringLiteral("QPushButton#beginActionButton { background-color: %1; color: %2; border: none;"
                                 " border-radius: 18px; padding: 0px 4px; font-size: 13px; font-weight: 600; }"
                                 "QPushButton#beginActionButton:hover { background-color: %3; }"
                                 "QPushButton#beginActionButton:pressed { background-color: %4; }")
                      .arg(styleSheetColor(c.primary), styleSheetColor(c.onPrimary),
                           styleSheetColor(overlaid(c.primary, c.onPrimary, 0.08)),
                           styleSheetColor(overlaid(c.primary, c.onPrimary, 0.12))));
}

void BeginActionButton::press()
{
    // Both shared pointers are taken before the call, so the task keeps them alive while it runs.
    std::shared_ptr<AIRepository> pipeline = m_ref.read(aiRepositoryProvider);
    std::shared_ptr<SnackbarMessenger> messenger = m_ref.read(snackbarMessageProvider);
    // While recording, the same button takes a screenshot instead of starting a new recording, and
    // its failure text says so.
    if (m_ref.read(aiIsRecordingProvider)) {
        runReportingFailure(pipeline->handlePositiveButtonPress(), messenger,
                            {.consoleLine = QStringLiteral("Start AI Session press failed: "),
                             .message = QStringLiteral("Failed to capture screenshot.")});
        return;
    }
    runReportingFailure(pipeline->initialPress(), messenger,
                        {.consoleLine = QStringLiteral("Start AI Session press failed: "),
                         .message = QStringLiteral("Error: Failed to start recording.")});
}

} // namespace kelvo
