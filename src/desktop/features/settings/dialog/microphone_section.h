#pragma once

#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QSlider;
class QStackedLayout;

namespace kelvo {

class MicrophoneTestBox;
class OutlinedDropdown;
class PlainLabel;

// The microphone settings of the Settings tab: the input device ("Select Input Device"), the
// silence threshold (−50 to −10 dB in 1 dB steps, with its sensitivity word) and the
// ten-second microphone test.
//
// The drop-down shows the stored device when it is listed, else the first device; showing the
// first stores nothing. Choosing a device stores its id.
class MicrophoneSection : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumThreshold = -50;
    static constexpr int kMaximumThreshold = -10;

    explicit MicrophoneSection(QWidget *parent = nullptr);

    bool isLoadingDevices() const;
    QString devicesErrorText() const;
    OutlinedDropdown *deviceDropdown() const { return m_devices; }
    QSlider *thresholdSlider() const { return m_slider; }
    QString thresholdText() const;
    QString sensitivityText() const;
    MicrophoneTestBox *testBox() const { return m_test; }

private:
    void build();
    void showDragValue();

    QStackedLayout *m_devicePages;
    QWidget *m_devicesLoading;
    PlainLabel *m_devicesError;
    OutlinedDropdown *m_devices;
    QSlider *m_slider;
    PlainLabel *m_threshold;
    PlainLabel *m_sensitivity;
    MicrophoneTestBox *m_test;
    WidgetRef m_ref;
};

} // namespace kelvo
