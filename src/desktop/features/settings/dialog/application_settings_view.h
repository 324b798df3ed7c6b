#pragma once

#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QPushButton;

namespace kelvo {

class HotKeyConfigWidget;
class LocationSelector;
class MicrophoneSection;
class SegmentedChoice;

// The settings dialog's Settings tab: the theme (system, light, dark), the practice location,
// the hot keys, the tutorial, and the microphone with its silence threshold and test.
class ApplicationSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit ApplicationSettingsView(QWidget *parent = nullptr);

    SegmentedChoice *themeChoice() const { return m_theme; }
    LocationSelector *locationSelector() const { return m_location; }
    HotKeyConfigWidget *hotKeys() const { return m_hotKeys; }
    QPushButton *tutorialButton() const { return m_tutorial; }
    MicrophoneSection *microphone() const { return m_microphone; }

private:
    void build();
    void viewTutorial();

    SegmentedChoice *m_theme;
    LocationSelector *m_location;
    HotKeyConfigWidget *m_hotKeys;
    QPushButton *m_tutorial;
    MicrophoneSection *m_microphone;
    WidgetRef m_ref;
};

} // namespace kelvo
