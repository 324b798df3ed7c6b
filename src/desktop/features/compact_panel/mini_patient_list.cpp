/*
 * Shows the compact panel's patient list in one stacked layout that switches between a spinner, a
 * message pane and the rows. build() re-runs whenever the watched providers change, filling the
 * rows from filteredPatientListViewProvider and syncing the chip's check box with
 * viewCompletedProvider. Toggling the box writes that provider back. A row click goes through
 * pick(), which emits picked, routes to the patient and then, detached, shrinks the window to the
 * strip. Hovering the chip drives m_hover, whose value widens the chip's label and re-places the
 * chip.
 */
#include "desktop/features/compact_panel/mini_patient_list.h"

#include "core/providers/patient_list_providers.h"
#include "core/theme/theme_color.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/router/go_router.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/clock_animation.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"
#include "desktop/window/compact_panel_geometry.h"
#include "desktop/window/minimize_observer.h"
#include "desktop/window/window_request.h"
#include "platform/async/detached_task.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// After a pick: the control strip's size, then the compact panel's place (the window cannot
// be relied on to lose the focus by itself on X11).
QCoro::Task<> backToStrip(std::shared_ptr<MinimizeObserver> observer)
{
    // Without a window manager nothing is resized and the observer is never asked for the compact
    // place.
    std::shared_ptr<WindowManager> window = windowManagerOrNull();
    if (!window)
        co_return;
    QCoro::Task<bool> sized = window->setSize(QSize(compactpanel::width, compactpanel::controlRowHeight));
    // The compact place is asked for only after the size was applied; a failed size request is
    // printed and ends the task.
    if (!co_await std::move(sized)) {
        printWindowRequestFailure(QStringLiteral("the strip's size was not applied"));
        co_return;
    }
    // The observer is whatever minimizeObserverProvider held when the row was picked; a null one
    // skips this last step.
    if (observer)
        runDetached(observer->makeCompact());
}

} // namespace

MiniPatientList::MiniPatientList(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_list(new QListWidget)
    , m_message(new PlainLabel)
    , m_chip(new QWidget(this))
    , m_chipLabel(new PlainLabel(QStringLiteral("Show Completed"), m_chip))
    , m_checkBox(new QCheckBox(m_chip))
    , m_hover(new ClockAnimation(this))
    , m_ref(this)
{
    setObjectName(QStringLiteral("miniPatientList"));
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    auto *messagePane = new QWidget;
    auto *messageLayout = new QVBoxLayout(messagePane);
    messageLayout->setContentsMargins(16, 16, 16, 16);
    m_message->setWordWrap(true);
    m_message->setTextStyle(14);
    messageLayout->addWidget(m_message);
    messageLayout->addStretch(1);
    m_list->setObjectName(QStringLiteral("miniPatientRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });
    // The order of these three calls fixes the stack indices: 0 spinner, 1 message pane, 2 list.
    // isLoading(), message() and build() all rely on them.
    m_stack->addWidget(loading);
    m_stack->addWidget(messagePane);
    m_stack->addWidget(m_list);

    // The chip over the list.
    m_chip->setObjectName(QStringLiteral("showCompletedChip"));
    m_chip->setAttribute(Qt::WA_StyledBackground);
    // WA_Hover makes the chip receive the HoverEnter and HoverLeave events that eventFilter turns
    // into the label's animation.
    m_chip->setAttribute(Qt::WA_Hover);
    auto *shadow = new QGraphicsDropShadowEffect(m_chip);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 40));
    m_chip->setGraphicsEffect(shadow);
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(8, 4, 8, 4);
    chipRow->setSpacing(6);
    m_chipLabel->setTextStyle(12, 500);
    // The label starts at zero width and hidden; only the hover animation widens it.
    m_chipLabel->setMaximumWidth(0);
    m_checkBox->setObjectName(QStringLiteral("showCompletedCheckBox"));
    m_checkBox->setCursor(Qt::PointingHandCursor);
    chipRow->addWidget(m_chipLabel);
    chipRow->addWidget(m_checkBox);
    m_chip->installEventFilter(this);
    connect(m_checkBox, &QCheckBox::toggled, this, [this](bool checked) {
        // The provider is written only when it differs from the box, so no equal value is pushed
        // back to its watchers.
        if (m_ref.read(viewCompletedProvider) != checked)
            m_ref.notifier(viewCompletedProvider).setState(checked);
    });
    connect(m_hover, &ClockAnimation::valueChanged, this, [this](double shown) {
        // The label gets its share of the full width, e.g. shown 0.5 with a 110-pixel size hint
        // gives a maximum width of 55 (rounded).
        m_chipLabel->setMaximumWidth(int(std::lround(shown * m_chipLabel->sizeHint().width())));
        m_chipLabel->setVisible(shown > 0.0);
        // The chip's width changes with the label, so it is resized and re-placed to keep its
        // right edge kChipMargin from the list's edge.
        m_chip->adjustSize();
        placeChip();
    });
    m_chipLabel->setVisible(false);
    // The chip is a child of this widget but not in the stack, so it must be raised to stay on top
    // of the panes.
    m_chip->raise();

    ThemeFollower::attach(this, [this] { restyle(); });
    m_ref.setBuild([this] { build(); });
}

double MiniPatientList::labelShown() const
{
    return m_hover->value();
}

QString MiniPatientList::message() const
{
    return m_stack->currentIndex() == 1 ? m_message->text() : QString();
}

bool MiniPatientList::isLoading() const
{
    return m_stack->currentIndex() == 0;
}

void MiniPatientList::build()
{
    const bool completed = m_ref.watch(viewCompletedProvider);
    const AsyncValue<QList<Patient>> patients = m_ref.watch(filteredPatientListViewProvider);
    {
        // Blocking signals keeps this setChecked from firing toggled, so a rebuild never writes
        // the provider back.
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(completed);
    }
    // An error wins over any value. While loading, m_patients and the rows of the last value stay,
    // though only the spinner shows.
    if (patients.hasError()) {
        m_message->setText(QStringLiteral("Error: ") + patients.error().message);
        m_stack->setCurrentIndex(1);
    } else if (!patients.hasValue()) {
        m_stack->setCurrentIndex(0);
    } else if (patients.value().isEmpty()) {
        // Clearing m_patients makes pick() ignore any row left over from an earlier list.
        m_patients.clear();
        m_list->clear();
        m_message->setText(QStringLiteral("All clear!"));
        m_stack->setCurrentIndex(1);
    } else {
        m_patients = patients.value();
        m_list->clear();
        for (const Patient &patient : m_patients) {
            auto *item = new QListWidgetItem(patient.name(), m_list);
            // Each row is 40 pixels high. Width 0 leaves the width to the list, and uniform item
            // sizes let it use this one hint for all rows.
            item->setSizeHint(QSize(0, 40));
        }
        m_stack->setCurrentIndex(2);
    }
    // Switching panes can put the chip under them, so it is raised again on each build.
    m_chip->raise();
}

void MiniPatientList::pick(int row)
{
    // Out-of-range rows are ignored, including the -1 that QListWidget::row gives for an item not
    // in the list.
    if (row < 0 || row >= m_patients.size())
        return;
    const QString id = m_patients[row].id();
    std::shared_ptr<MinimizeObserver> observer = m_ref.read(minimizeObserverProvider);
    std::shared_ptr<GoRouter> router = m_ref.read(goRouterProvider);
    emit picked(id);
    // The route is the id after a slash, e.g. id "42" goes to "/42".
    router->go(QLatin1Char('/') + id);
    runDetached(backToStrip(observer));
}

bool MiniPatientList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chip && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        // The animation starts from the current value, so leaving mid-way at 0.6 runs 0.6 to 0
        // rather than jumping to 1 first.
        const double target = event->type() == QEvent::HoverEnter ? 1.0 : 0.0;
        m_hover->start(m_hover->value(), target, kChipAnimation, QEasingCurve(QEasingCurve::InOutCubic));
    }
    // The filter only watches hover; every event still goes on to its target.
    return QWidget::eventFilter(watched, event);
}

void MiniPatientList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChip();
}

void MiniPatientList::placeChip()
{
    m_chip->adjustSize();
    // The chip sits kChipMargin from the top and right, e.g. width 260 and a 40-pixel chip give x
    // 212, y 8.
    m_chip->move(width() - m_chip->width() - kChipMargin, kChipMargin);
    m_chip->raise();
}

void MiniPatientList::restyle()
{
    const ColorScheme &c = activeTheme().colors;
    // The chip's background is the theme's surface at 95% opacity, rounded to 12 pixels.
    m_chip->setStyleSheet(QStringLiteral("#showCompletedChip { background-color: %1; border-radius: 12px; }")
                              .arg(styleSheetColor(withOpacity(c.surface, 0.95))));
    m_checkBox->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; }").arg(kCheckBoxSize));
    // Rows are transparent; hovering a row tints it with onSurface at the theme's hover opacity.
    m_list->setStyleSheet(QStringLiteral("QListWidget#miniPatientRows { background: transparent; font-size: 14px; }"
                                         "QListWidget#miniPatientRows::item { padding-left: 12px; color: %1; background: transparent; border: none; }"
                                         "QListWidget#miniPatientRows::item:hover { background-color: %2; }")
                              .arg(styleSheetColor(c.onSurface),
                                   styleSheetColor(withOpacity(c.onSurface, activeTheme().metrics.hoverStateOpacity))));
}

} // namespace kelvo
