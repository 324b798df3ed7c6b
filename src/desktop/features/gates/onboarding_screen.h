#pragma once

#include "desktop/binding/widget_ref.h"
#include "desktop/features/gates/gate_screen.h"

#include <QList>

#include <chrono>

class QPushButton;

namespace kelvo {

class HotKeyConfigWidget;
class LocationSelector;
class MacOSPermissions;
class PlainLabel;

// The onboarding screen (route /onboarding, until onboarding is completed, and again from the
// settings' tutorial): the three keys with the hot-key view, how to use Kelvo with the live key
// names, the practice location, the permissions, and "Get Started". "Get Started" completes
// onboarding only when all three permissions are granted, and otherwise says so for 4 s; the
// router then leaves the screen.
//
// Below 200 high: a bar saying "Learn Kelvo"; a tap or a double tap restores the full window.
class OnboardingScreen : public GateScreen
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPermissionsMessageDuration{4000};

    explicit OnboardingScreen(QWidget *parent = nullptr);

    HotKeyConfigWidget *hotKeys() const { return m_hotKeys; }
    LocationSelector *locationSelector() const { return m_location; }
    MacOSPermissions *permissions() const { return m_permissions; }
    QPushButton *getStartedButton() const { return m_getStarted; }
    PlainLabel *reminder() const { return m_reminder; }
    // The eleven instruction texts, in order.
    QStringList instructionTexts() const;

    // What "Get Started" does.
    void getStarted();

    // The reminder and the eleven instructions for the keys Start, End and Insert.
    static QString reminderText(const QString &start, const QString &end, const QString &insert);
    static QStringList instructions(const QString &start, const QString &end, const QString &insert);

private:
    QWidget *buildCompact();
    QWidget *buildFull();
    QWidget *buildSettingsSection(QWidget *parent);
    QWidget *buildInstructionsSection(QWidget *parent);
    QWidget *buildInstructionItem(const QString &icon, QWidget *parent, PlainLabel **text);
    void build();

    HotKeyConfigWidget *m_hotKeys = nullptr;
    LocationSelector *m_location = nullptr;
    MacOSPermissions *m_permissions = nullptr;
    QPushButton *m_getStarted = nullptr;
    PlainLabel *m_reminder = nullptr;
    QList<PlainLabel *> m_instructions;
    WidgetRef m_ref;
};

} // namespace kelvo
