#pragma once

#include "core/models/app_permissions.h"
#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QPushButton;

namespace kelvo {

class PermissionSwitch;
class PlainLabel;
class ProgressSpinner;

// The permissions part of onboarding: a switch per permission the application needs
// (microphone, screen recording, accessibility) and the recommended system settings for the
// function keys, each with a button that opens its settings. It follows `permissionsProvider`:
// a progress indicator while loading, "Error: " with the error when the reading failed.
//
// Turning a switch on asks for the permission; turning it off opens the permission's settings.
// A switch never moves by itself: it shows the state, which the requests refresh.
class MacOSPermissions : public QWidget
{
    Q_OBJECT

public:
    enum class Permission { Microphone, ScreenRecording, Accessibility };

    explicit MacOSPermissions(QWidget *parent = nullptr);

    PermissionSwitch *permissionSwitch(Permission permission) const;
    QPushButton *missionControlButton() const { return m_missionControl; }
    QPushButton *functionKeysButton() const { return m_functionKeys; }
    QPushButton *touchBarButton() const { return m_touchBar; }
    ProgressSpinner *progress() const { return m_progress; }
    PlainLabel *errorLine() const { return m_error; }
    QWidget *permissionsForm() const { return m_form; }

    // The console text of a permission state.
    static QString describe(const AsyncValue<AppPermissions> &state);

private:
    void build();
    void toggled(Permission permission);
    QWidget *buildForm();

    ProgressSpinner *m_progress;
    PlainLabel *m_error;
    QWidget *m_form = nullptr;
    PermissionSwitch *m_microphone = nullptr;
    PermissionSwitch *m_screenRecording = nullptr;
    PermissionSwitch *m_accessibility = nullptr;
    QPushButton *m_missionControl = nullptr;
    QPushButton *m_functionKeys = nullptr;
    QPushButton *m_touchBar = nullptr;
    WidgetRef m_ref;
};

} // namespace kelvo
