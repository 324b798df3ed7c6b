/*
 * Shows the compact panel: a rounded, themed widget that stacks a scrollable strip (recent-task
 * rows, then a control row with avatar and patient label) and, on demand, a patient list. Its
 * build watches the selected patient, the AI patient, the pending and recording flags and the
 * recent tasks, then sets the avatar form, the elided label or its spinner, and the shown form.
 * Two effects grow the window upward per task and leave a placeholder patient's route. Avatar
 * gestures start or stop recordings through the AI repository and report failures, and a double
 * tap on the strip restores the large window.
 */
#include "desktop/features/compact_panel/mini_app.h"

#include "core/providers/ai_pipeline/ai_repository_provider.h"
#include "core/providers/ai_session_state.h"
#include "core/providers/ai_tasks.h"
#include "core/providers/selected_patient_providers.h"
#include "core/providers/snackbar_provider.h"
#include "core/theme/theme_color.h"
#include "desktop/features/compact_panel/mini_patient_list.h"
#include "desktop/features/compact_panel/try_resize_upwards.h"
#include "desktop/features/recording_indicators/recording_avatar.h"
#include "desktop/features/reported_action.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/router/go_router.h"
#include "desktop/router/route_screens.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/delayed_tool_tip.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/widgets/rounded_window_shape.h"
#include "desktop/widgets/shimmer.h"
#include "desktop/widgets/tap_gestures.h"
#include "desktop/window/compact_panel_geometry.h"
#include "desktop/window/large_window_bounds.h"
#include "desktop/window/window_drag_area.h"
#include "desktop/window/window_positions.h"
#include "desktop/window/window_request.h"
#include "platform/async/detached_task.h"
#include "platform/log/console_log.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <tuple>

namespace kelvo {

namespace {

using namespace std::chrono_literals;

constexpr int kAvatarBox = 40;
constexpr int kStarSize = 32;
// Horizontal padding of the label's style sheet, which elide() subtracts on both sides.
constexpr int kLabelPadding = 8;

// The double click's restore: the large window at its last place, kept on the screen (or centred), its title bar,
// its minimum size; each step awaited, a failure printed.
QCoro::Task<> restoreFromPanel(std::optional<QPoint> largePosition)
{
    // With no window manager there is nothing to restore.
    std::shared_ptr<WindowManager> window = windowManagerOrNull();
    if (!window)
        co_return;
    // done chains the steps: each runs only while every earlier one succeeded, so the first
    // failure skips the rest and prints a single line.
    bool done = false;
    if (!largePosition) {
        QCoro::Task<bool> sized = window->setSize(compactpanel::largeWindowSize);
        done = co_await std::move(sized);
        if (done) {
            QCoro::Task<bool> centred = window->center();
            done = co_await std::move(centred);
        }
    } else {
        QCoro::Task<bool> placed = window->setBounds(largeWindowBounds(*largePosition));
        done = co_await std::move(placed);
    }
    if (done) {
        QCoro::Task<bool> titled = window->setTitleBarStyle(TitleBarStyle::Normal, true);
        done = co_await std::move(titled);
    }
    if (done) {
        QCoro::Task<bool> minimum = window->setMinimumSize(compactpanel::largeWindowMinimumSize);
        done = co_await std::move(minimum);
    }
    if (!done)
        printWindowRequestFailure(QStringLiteral("the full window was not restored"));
}

void runRestore(std::optional<QPoint> largePosition)
{
    // The position is passed as the coroutine's argument rather than captured, so it lives in the
    // coroutine frame after the lambda object is gone; an exception from any step is printed here
    // instead of reaching the detached runner.
    runDetached([](std::optional<QPoint> position) -> QCoro::Task<> {
        try {
            QCoro::Task<> restore = restoreFromPanel(position);
            co_await std::move(restore);
        } catch (...) {
            printWindowRequestFailure(describeException(std::current_exception()));
        }
    }(largePosition));
}

// The 50-pixel control row, with the drag handle 1 pixel from its top and 10 from its right edge.
class ControlRow : public QWidget
{
public:
    static constexpr int kHandleSize = 18;

    explicit ControlRow(QWidget *parent)
        : QWidget(parent)
        , m_handle(new IconView(QStringLiteral("drag_indicator"), kHandleSize, this))
    {
        setObjectName(QStringLiteral("miniAppControlRow"));
        setFixedHeight(compactpanel::controlRowHeight);
        auto *layout = new QHBoxLayout(this);
        // The right margin leaves room for the handle, which sits outside the layout: 10 + 18 = 28
        // pixels.
        layout->setContentsMargins(5, 5, 10 + kHandleSize, 5);
        layout->setSpacing(4);
        m_handle->setObjectName(QStringLiteral("miniAppDragHandle"));
        m_handle->setFixedSize(kHandleSize, kHandleSize);
        m_handle->setColorRole(&ColorScheme::secondary);
        // The handle takes no clicks, so presses on it reach the widgets beneath.
        m_handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // For a 300-pixel row the handle goes to x = 300 − 10 − 18 = 272, y = 1; raise() keeps it
        // above the layout's widgets.
        m_handle->move(width() - 10 - kHandleSize, 1);
        m_handle->raise();
    }

private:
    IconView *m_handle;
};

// The label: one line, cut with an ellipsis where the row runs out.
class ElidedButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // The full text is kept apart from the shown one, so widening the button shows more of it
    // again.
    void setFullText(const QString &text)
    {
        m_full = text;
        elide();
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent *event) override
    {
        QPushButton::changeEvent(event);
        // Font and style changes alter the metrics, so the text is cut again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            elide();
    }

private:
    void elide()
    {
        // The room is the width minus 8 pixels of padding per side and 2 more, never below zero: a
        // 120-pixel button leaves 102.
        const int room = std::max(0, width() - 2 * kLabelPadding - 2);
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, room);
        if (shown != text())
            setText(shown);
    }

    QString m_full;
};

bool isNoPatient(const Patient &patient)
{
    // Patient::empty() stands for a missing or unreadable record; its time stamps are those of
    // the moment it was made, so it is known by its id.
    return patient.id().isEmpty() || patient.id() == Patient::empty().id();
}

} // namespace

// The avatar of the control row: a spinner while the pipeline is busy, the recording avatar
// while a session records or has a patient, else an outlined star.
class MiniApp::Avatar : public QWidget
{
public:
    explicit Avatar(QWidget *parent)
        : QWidget(parent)
        , m_stack(new QStackedLayout(this))
        , m_spinner(new ProgressSpinner(24, 3))
        , m_star(new IconView(QStringLiteral("star_outlined"), kStarSize))
        , m_recording(new RecordingAvatar)
    {
        setObjectName(QStringLiteral("miniAppAvatar"));
        setFixedSize(kAvatarBox, kAvatarBox);
        setCursor(Qt::PointingHandCursor);
        m_star->setColorRole(&ColorScheme::primary);
        // Each form ignores the mouse, so taps reach the avatar box, where the gestures are
        // attached.
        for (QWidget *form : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_star),
                              static_cast<QWidget *>(m_recording)}) {
            form->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_stack->addWidget(form);
            m_stack->setAlignment(form, Qt::AlignCenter);
        }
        m_spinner->setFixedSize(24, 24);
        m_star->setFixedSize(kStarSize, kStarSize);
        m_recording->setFixedSize(RecordingAvatar::kDiameter, RecordingAvatar::kDiameter);
    }

    // Pending wins over everything; otherwise an AI patient or a recording shows the recording
    // avatar, else the star.
    void show(bool pending, bool aiPatientSet, bool recording)
    {
        if (pending)
            m_stack->setCurrentWidget(m_spinner);
        else if (aiPatientSet || recording)
            m_stack->setCurrentWidget(m_recording);
        else
            m_stack->setCurrentWidget(m_star);
    }

    QString form() const
    {
        // Anything that is neither the spinner nor the star is reported as recording.
        if (m_stack->currentWidget() == m_spinner)
            return QStringLiteral("spinner");
        return m_stack->currentWidget() == m_star ? QStringLiteral("star") : QStringLiteral("recording");
    }

private:
    QStackedLayout *m_stack;
    ProgressSpinner *m_spinner;
    IconView *m_star;
    RecordingAvatar *m_recording;
};

MiniApp::MiniApp(QWidget *parent)
    : QWidget(parent)
    , m_forms(new QStackedLayout)
    , m_ref(this)
{
    setObjectName(QStringLiteral("miniApp"));
    // Both variants are clipped to a rounded rectangle on the surface colour.
    auto *content = new QWidget;
    content->setLayout(m_forms);
    m_clip = new RoundedClip(content, kRadius, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_clip);
    ThemeFollower::attach(this, [this] { m_clip->setBackground(activeTheme().colors.surface); });
    // The strip is made before setBuild, since setBuild builds at once when a scope is already
    // found, and build() uses the strip's widgets.
    buildStrip();
    m_ref.setBuild([this] { build(); });
}

MiniApp::~MiniApp() = default;

void MiniApp::buildStrip()
{
    // The strip scrolls when it does not fit; it is all a handle that moves the window.
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("miniAppStrip"));
    auto *outer = new QVBoxLayout(m_strip);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    m_stripContent = new QWidget;
    m_stripContent->setObjectName(QStringLiteral("miniAppStripContent"));
    auto *column = new QVBoxLayout(m_stripContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(m_stripContent);
    scroll->viewport()->setAutoFillBackground(false);
    m_stripContent->setAutoFillBackground(false);

    // The recent-task rows come first in the column, above the control row.
    m_taskRows = routeScreens().taskList(true);
    m_taskRows->setParent(m_stripContent);
    column->addWidget(m_taskRows);

    auto *row = new ControlRow(m_stripContent);
    // ControlRow's constructor gives it a QHBoxLayout, so this cast holds.
    auto *rowLayout = static_cast<QHBoxLayout *>(row->layout());

    m_avatar = new Avatar(row);
    // The tooltip appears above the avatar after two seconds, at 10 pixels.
    DelayedToolTip::attach(m_avatar, kAvatarToolTip,
                           {.delay = 2s, .placement = DelayedToolTip::Placement::Above, .pixelSize = 10});
    m_avatarGestures = TapGestures::attach(m_avatar);
    // A tap starts or stops; a secondary tap starts on the strip's patient; a tertiary tap starts
    // without a patient; a secondary long press stops processing.
    m_avatarGestures->onTap = [this] { tap(); };
    m_avatarGestures->onSecondaryTap = [this] { secondaryTap(); };
    m_avatarGestures->onTertiaryTap = [this] { tertiaryTap(); };
    m_avatarGestures->onSecondaryLongPress = [this] { secondaryLongPress(); };
    rowLayout->addWidget(m_avatar);

    auto *labelBox = new QWidget(row);
    auto *labelStack = new QStackedLayout(labelBox);
    m_label = new ElidedButton(labelBox);
    m_label->setObjectName(QStringLiteral("miniAppLabel"));
    m_label->setFlat(true);
    m_label->setCursor(Qt::PointingHandCursor);
    // The Ignored horizontal policy lets the layout shrink the label below its text width, so
    // elide() decides what fits.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_label->setMinimumHeight(36);
    connect(m_label, &QPushButton::clicked, this, &MiniApp::pressLabel);
    m_labelSpinner = new ProgressSpinner(20, 2);
    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(12, 0, 0, 0);
    spinnerLayout->addWidget(m_labelSpinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Index 0 is the label and index 1 the spinner; build() and labelLoading() rely on this order.
    labelStack->addWidget(m_label);
    labelStack->addWidget(spinnerBox);
    rowLayout->addWidget(labelBox, 1);

    column->addWidget(row);
    // The stretch keeps the rows at the top when the strip is taller than its content.
    column->addStretch(1);

    WindowDragArea *drag = WindowDragArea::attach(m_strip);
    m_stripGestures = drag->gestures();
    // The large position is read at the double tap, not during the build, so the latest stored
    // value is used and no rebuild depends on it.
    m_stripGestures->onDoubleTap = [this] { runRestore(m_ref.read(largePositionProvider)); };

    // Reapplied on each theme change; the hover colour is the primary at the theme's hover
    // opacity, and the disabled text is onSurface at 60%.
    ThemeFollower::attach(m_strip, [this] {
        const ColorScheme &c = activeTheme().colors;
        m_label->setStyleSheet(QStringLiteral("QPushButton#miniAppLabel { text-align: left; padding: 0px 8px;"
                                              " font-size: 16px; font-weight: 700; color: %1; border: none;"
                                              " background: transparent; border-radius: 18px; }"
                                              "QPushButton#miniAppLabel:hover { background-color: %2; }"
                                              "QPushButton#miniAppLabel:disabled { color: %3; }")
                                   .arg(styleSheetColor(c.onSurface),
                                        styleSheetColor(withOpacity(c.primary, activeTheme().metrics.hoverStateOpacity)),
                                        styleSheetColor(withOpacity(c.onSurface, 0.6))));
        m_strip->setStyleSheet(QStringLiteral("#miniAppStrip, #miniAppStripContent { background: transparent; }"));
    });

    m_forms->addWidget(m_strip);
}

MiniApp::StripPatient MiniApp::stripPatient(const QString &routeId, const AsyncValue<Patient> *record)
{
    StripPatient strip{kNoPatientLabel};
    // Route "0", a missing record or a failed load all give the plain no-patient strip; only a
    // record still loading sets the spinner.
    if (routeId == QLatin1String("0") || !record)
        return strip;
    if (record->hasError())
        return strip;
    if (!record->hasValue()) {
        strip.loading = true;
        return strip;
    }
    const Patient &patient = record->value();
    // An unidentified patient is a valid target with its own label, and a named real patient shows
    // its name; anything else stays no patient.
    if (patient.isUnidentified()) {
        strip.label = kUnidentifiedLabel;
        strip.patient = patient;
    } else if (!isNoPatient(patient) && !patient.name().isEmpty()) {
        // A missing patient (Patient::empty()) is no patient: nothing to start on.
        strip.label = patient.name();
        strip.patient = patient;
    }
    return strip;
}

MiniPatientList *MiniApp::patientList() const
{
    return m_patientList;
}

QString MiniApp::labelText() const
{
    return static_cast<ElidedButton *>(m_label)->fullText();
}

QWidget *MiniApp::avatar() const
{
    return m_avatar;
}

bool MiniApp::labelLoading() const
{
    // True when the label's stack shows the spinner (index 1).
    return static_cast<QStackedLayout *>(m_label->parentWidget()->layout())->currentIndex() == 1;
}

QString MiniApp::avatarForm() const
{
    return m_avatar->form();
}

void MiniApp::build()
{
    // Each watch subscribes this widget, so a change in any of them rebuilds the panel in the next
    // frame.
    const QString routeId = m_ref.watch(selectedPatientIdProvider);
    const std::optional<QString> aiPatient = m_ref.watch(aISelectedPatientIdProvider);
    const bool pending = m_ref.watch(aiIsPendingProvider);
    const int taskCount = int(m_ref.watch(recentTasksProvider).size());
    consoleLog(QStringLiteral("building miniapp with id ") + routeId);
    // Remembered for the gesture handlers, which run outside a build.
    m_aiPatientSet = aiPatient.has_value();

    // The avatar watches the recording flag only while it decides between star and recording.
    const bool recording = (!pending && !aiPatient) ? m_ref.watch(aiIsRecordingProvider) : false;
    m_avatar->show(pending, aiPatient.has_value(), recording);

    // The label and the patient of the strip.
    const auto labelStack = static_cast<QStackedLayout *>(m_label->parentWidget()->layout());
    std::optional<AsyncValue<Patient>> record;
    // Only a real route watches its patient record; once the route becomes "0", that watch is
    // dropped after the build.
    if (routeId != QLatin1String("0"))
        record = m_ref.watch(patientProvider(routeId));
    if (record && record->hasError())
        consoleLog(QStringLiteral("error in miniapp: ") + record->error().message);
    const StripPatient strip = stripPatient(routeId, record ? &*record : nullptr);
    m_patient = strip.patient;
    const QString label = strip.label;
    const bool loading = strip.loading;
    std::optional<Patient> loaded; // the record, for the leave-placeholder effect
    if (record && record->hasValue())
        loaded = record->value();
    static_cast<ElidedButton *>(m_label)->setFullText(label);
    // While an AI session has its patient the label is disabled, and pressLabel ignores presses as
    // well.
    m_label->setEnabled(!aiPatient);
    labelStack->setCurrentIndex(loading ? 1 : 0);

    // The list only after the label was pressed.
    if (m_showList && !m_patientList) {
        // The list is made lazily after pressLabel; picking a patient clears m_showList and
        // rebuilds, which removes the list below.
        m_patientList = new MiniPatientList;
        connect(m_patientList, &MiniPatientList::picked, this, [this] {
            m_showList = false;
            m_ref.markNeedsBuild();
        });
        m_forms->addWidget(m_patientList);
    }
    if (!m_showList && m_patientList) {
        // Hidden now so that it leaves the screen at once; deletion waits for the event loop.
        m_patientList->hide();
        m_patientList->deleteLater();
        m_patientList = nullptr;
    }
    m_forms->setCurrentWidget(m_showList && m_patientList ? static_cast<QWidget *>(m_patientList) : m_strip);

    // The strip grows by a row per recent task, its bottom edge fixed. A new panel without
    // tasks keeps the size the window observers gave it.
    m_ref.effect(QStringLiteral("size"), taskCount, [this, taskCount] {
        // m_firstRun is used up by the first run alone: with zero tasks that run leaves the size
        // alone, but a first run with 2 tasks resizes to compactpanel::height(2).
        const bool first = m_firstRun;
        m_firstRun = false;
        if (first && taskCount == 0)
            return;
        // The effect returns no cleanup, so a resize already under way goes on when the task count
        // changes again.
        runDetached(tryResizeUpwards(compactpanel::height(taskCount)));
    });

    // A placeholder patient's route is left once no AI session runs on it.
    const bool placeholder = loaded && (loaded->isUnidentified() || loaded->id().isEmpty());
    // The key covers the route, the record's unidentified flag and id, and the AI patient, so the
    // check runs again when any of these changes; with no loaded record those two fields fall back
    // to false and an empty id.
    const auto leaveKey = std::make_tuple(routeId, loaded ? loaded->isUnidentified() : false,
                                          loaded ? loaded->id() : QString(), aiPatient);
    m_ref.effect(QStringLiteral("leavePlaceholder"), leaveKey, [this, routeId, placeholder, aiPatient] {
        // Route "0" is already the target, and a running AI session keeps the placeholder's route.
        if (routeId == QLatin1String("0") || !placeholder || aiPatient)
            return;
        // The navigation is queued for the next frame rather than run inside this effect's
        // post-frame pass.
        m_ref.afterFrame([this] { m_ref.read(goRouterProvider)->go(QStringLiteral("/0")); });
    });
}

void MiniApp::pressLabel()
{
    // Locked while an AI session has its patient, as the disabled label shows.
    if (m_aiPatientSet)
        return;
    m_showList = true;
    m_ref.markNeedsBuild();
    // The window grows upward to fit the list; the flag is set first, so the next build creates
    // the list.
    runDetached(tryResizeUpwards(kListHeight));
}

void MiniApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Made low again (the observers placed the panel): the strip, not a sliver of the list.
    if (m_showList && event->oldSize().height() > kListFromHeight && height() <= kListFromHeight) {
        m_showList = false;
        m_ref.markNeedsBuild();
    }
}

void MiniApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The panel fills its window: without a compositor the window itself takes the rounded
    // shape, since its see-through corners would show black.
    if (!m_windowShape)
        m_windowShape = std::make_unique<RoundedWindowShape>(window(), kRadius, RoundedWindowShape::When::WithoutCompositor);
}

void MiniApp::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Going, or the window turned large: the large window has square corners.
    m_windowShape.reset();
}

void MiniApp::tap()
{
    // Both services are read, not watched, so a tap does not subscribe the widget.
    std::shared_ptr<AIRepository> pipeline = m_ref.read(aiRepositoryProvider);
    std::shared_ptr<SnackbarMessenger> messenger = m_ref.read(snackbarMessageProvider);
    // The recording flag at the moment of the tap picks the action: a negative button press to
    // stop, else a positive one to start, each with its console line and message for a failure.
    if (m_ref.read(aiIsRecordingProvider)) {
        runReportingFailure(pipeline->handleNegativeButtonPress(), messenger,
                            {.consoleLine = QStringLiteral("Compact panel stop failed: "),
                             .message = QStringLiteral("Failed to stop recording.")});
    } else {
        runReportingFailure(pipeline->handlePositiveButtonPress(), messenger,
                            {.consoleLine = QStringLiteral("Compact panel start failed: "),
                             .message = QStringLiteral("Error: Failed to start recording.")});
    }
}

void MiniApp::secondaryTap()
{
    // Needs the strip's patient from the last build and no AI patient; otherwise the tap does
    // nothing.
    if (m_aiPatientSet || !m_patient)
        return;
    runReportingFailure(m_ref.read(aiRepositoryProvider)->startSelectedPatient(m_patient->id()),
                        m_ref.read(snackbarMessageProvider),
                        {.consoleLine = QStringLiteral("Compact panel start on patient failed: "),
                         .message = QStringLiteral("Error: Failed to start recording.")});
}

void MiniApp::tertiaryTap()
{
    if (m_aiPatientSet)
        return;
    // Starts a session with no patient, unless an AI patient is already set.
    runReportingFailure(m_ref.read(aiRepositoryProvider)->startUnassigned(), m_ref.read(snackbarMessageProvider),
                        {.consoleLine = QStringLiteral("Compact panel start without patient failed: "),
                         .message = QStringLiteral("Error: Failed to start recording.")});
}

void MiniApp::secondaryLongPress()
{
    // Unlike the other gestures, this one is not locked by an AI patient, so processing can be
    // stopped at any time.
    runReportingFailure(m_ref.read(aiRepositoryProvider)->stopProcessing(), m_ref.read(snackbarMessageProvider),
                        {.consoleLine = QStringLiteral("Compact panel stop failed: "),
                         .message = QStringLiteral("Failed to stop recording.")});
}

} // namespace kelvo
