/*
 * Shows three things: the microphone list in a three-page stack (spinner, error text, drop-down),
 * a silence-threshold slider with its dB text and sensitivity word, and the microphone test box.
 * Data flows in through build(), the WidgetRef's build callback, which reads the device list, the
 * stored device id and the threshold through watch. User edits flow out through notifiers: a
 * drop-down choice stores the device id, and each slider value stores the threshold. build() sets
 * the slider with its signals blocked, so a value it shows is never written back. The query
 * accessors report what is on screen.
 */
#include "desktop/features/settings/dialog/microphone_section.h"

#include "core/providers/local_settings.h"
#include "core/providers/recording_service_providers.h"
#include "desktop/features/settings/dialog/microphone_test_box.h"
#include "desktop/features/settings/dialog/outlined_dropdown.h"
#include "desktop/features/settings/dialog/silence_sensitivity.h"
#include "desktop/features/settings/dialog/view_parts.h"
#include "desktop/features/settings/screen_text.h"
#include "desktop/features/settings/theme_follower.h"
#include "desktop/widgets/active_theme.h"
#include "desktop/widgets/material_icon.h"
#include "desktop/widgets/plain_label.h"
#include "desktop/widgets/progress_indicators.h"

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <cmath>

namespace kelvo {

namespace {
// The value box has a fixed width so the slider does not shift as the threshold text changes
// length.
constexpr int kSliderWidth = 300;
constexpr int kValueBoxWidth = 80;
} // namespace

MicrophoneSection::MicrophoneSection(QWidget *parent)
    : QWidget(parent)
    , m_devicePages(new QStackedLayout)
    , m_devicesLoading(new QWidget(this))
    , m_devicesError(new PlainLabel(this))
    , m_devices(new OutlinedDropdown(QStringLiteral("Select Input Device"), this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_threshold(new PlainLabel(this))
    , m_sensitivity(new PlainLabel(this))
    , m_test(new MicrophoneTestBox(this))
    , m_ref(this)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *loadingRow = new QHBoxLayout(m_devicesLoading);
    loadingRow->addWidget(new ProgressSpinner(24, 3, m_devicesLoading), 0, Qt::AlignCenter);
    m_devicesError->setWordWrap(true);
    // The pages are picked with setCurrentWidget, so their order here does not matter. The stack
    // has no parent until the column takes it below.
    m_devicePages->addWidget(m_devicesLoading);
    m_devicePages->addWidget(m_devicesError);
    m_devicePages->addWidget(m_devices);
    column->addLayout(m_devicePages);
    column->addSpacing(24);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(settingsview::blockTitle(QStringLiteral("Silence Threshold"), this));
    auto *info = new IconView(QStringLiteral("info_outline"), 18, this);
    info->setColorRole(&ColorScheme::onSurfaceVariant);
    setPlainToolTip(info, QStringLiteral("Move the slider to the left to increase sensitivity if the recording is not picking up "
                                         "low voices.\nMove it to the right to decrease background recording in a noisy "
                                         "environment."));
    info->setObjectName(QStringLiteral("silenceThresholdInfo"));
    titleRow->addWidget(info, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    column->addSpacing(8);

    // Single and page steps of 1 make arrow keys and groove clicks move by exactly 1 dB across the
    // 41 values from −50 to −10.
    m_slider->setRange(kMinimumThreshold, kMaximumThreshold);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(kSliderWidth);
    m_slider->setCursor(Qt::PointingHandCursor);
    m_slider->setAccessibleName(QStringLiteral("Silence Threshold"));
    m_threshold->setTextStyle(14, 700);
    m_threshold->setFixedWidth(kValueBoxWidth);
    m_threshold->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(12);
    sliderRow->addWidget(m_slider);
    sliderRow->addWidget(m_threshold);
    sliderRow->addStretch(1);
    column->addLayout(sliderRow);
    column->addSpacing(6);
    m_sensitivity->setTextStyle(13);
    column->addWidget(m_sensitivity);
    column->addSpacing(24);

    column->addWidget(m_test);

    // `chosen` fires only for a choice the user makes, so showing the first device in build()
    // never stores it.
    connect(m_devices, &OutlinedDropdown::chosen, this,
            [this](const QString &id) { m_ref.notifier(selectedMicrophoneIdProvider).set(id); });
    // Every value change is stored, including keyboard steps. The tooltip follows the handle only
    // while it is dragged.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_ref.notifier(silenceThresholdProvider).set(double(value));
        if (m_slider->isSliderDown())
            showDragValue();
    });
    // Pressing shows the value at once, before any move.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { showDragValue(); });
    connect(m_slider, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });

    ThemeFollower::attach(this, [this] {
        const ColorScheme &colors = activeTheme().colors;
        setTextColor(m_sensitivity, colors.onSurfaceVariant);
        setTextColor(m_devicesError, colors.error);
    });
    m_ref.setBuild([this] { build(); });
}

void MicrophoneSection::build()
{
    // An error wins over a value. With neither an error nor a value, the list counts as loading.
    const AsyncValue<QList<InputDevice>> devices = m_ref.watch(microphonesProvider);
    const std::optional<QString> selected = m_ref.watch(selectedMicrophoneIdProvider);
    if (devices.hasError()) {
        m_devicesError->setText(QStringLiteral("Error loading microphones: ") + devices.error().message);
        m_devicePages->setCurrentWidget(m_devicesError);
    } else if (const QList<InputDevice> *list = devices.valueOrNull()) {
        QList<std::pair<QString, QString>> options;
        bool listed = false;
        for (const InputDevice &device : *list) {
            options.append({device.label, device.id});
            // `listed` becomes true only when a stored id exists and some device has exactly that
            // id.
            listed = listed || (selected && device.id == *selected);
        }
        m_devices->setOptions(options);
        // Example: devices [a, b] with stored id "c" show a. An empty list passes an empty string,
        // so no option is shown.
        m_devices->showValue(listed ? *selected : list->isEmpty() ? QString() : list->first().id);
        m_devicePages->setCurrentWidget(m_devices);
    } else {
        m_devicePages->setCurrentWidget(m_devicesLoading);
    }

    const double threshold = m_ref.watch(silenceThresholdProvider);
    {
        const QSignalBlocker blocker(m_slider);
        // A NaN threshold puts the slider at −30. Otherwise the value is rounded (−32.6 becomes
        // −33), and QSlider clamps anything outside −50..−10. The blocker keeps this from firing
        // valueChanged and storing the rounded value.
        m_slider->setValue(std::isnan(threshold) ? -30 : int(std::lround(threshold)));
    }
    // Both texts use the stored, unrounded threshold, not the slider position.
    m_threshold->setText(silenceThresholdText(threshold));
    m_sensitivity->setText(QStringLiteral("Sensitivity: ") + silenceSensitivityWord(threshold));
}

void MicrophoneSection::showDragValue()
{
    // Rebuilds the slider's style option so the style can report where the handle is drawn. The
    // tooltip goes 28 px above the handle's centre and shows sliderPosition, which tracks the
    // drag.
    QStyleOptionSlider option;
    option.initFrom(m_slider);
    option.orientation = Qt::Horizontal;
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = m_slider->sliderPosition();
    option.sliderValue = m_slider->value();
    const QRect handle = m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    QToolTip::showText(m_slider->mapToGlobal(QPoint(handle.center().x(), handle.top() - 28)),
                       silenceThresholdText(double(m_slider->sliderPosition())), m_slider);
}

bool MicrophoneSection::isLoadingDevices() const
{
    return m_devicePages->currentWidget() == m_devicesLoading;
}

QString MicrophoneSection::devicesErrorText() const
{
    // While any other page is shown this is empty, even if the label still holds an old error.
    return m_devicePages->currentWidget() == m_devicesError ? m_devicesError->text() : QString();
}

QString MicrophoneSection::thresholdText() const
{
    return m_threshold->text();
}

QString MicrophoneSection::sensitivityText() const
{
    return m_sensitivity->text();
}

} // namespace kelvo
