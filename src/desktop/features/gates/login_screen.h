#pragma once

#include "desktop/binding/widget_ref.h"
#include "desktop/features/gates/gate_screen.h"

namespace kelvo {

class GateButton;
class PlainLabel;
class ProgressSpinner;

// The sign-in screen (route /login, while nobody is signed in): sign-in with Google or Apple,
// or a new account on the web portal. It follows the AuthController's state: idle shows the
// buttons, loading a progress indicator in their place, an error the buttons and a red line
// "Error: " with the error's text.
//
// Every sign-in button first awaits the sign-out that ends any earlier sign-in, then starts its
// sign-in without waiting. The router leaves /login once somebody is signed in.
//
// Below 200 high: a bar with "Google" and "Apple" (or only a progress indicator while loading),
// no account creation and no error; a double tap on the bar restores the full window.
class LoginScreen : public GateScreen
{
    Q_OBJECT

public:
    enum class SignIn { Google, Apple, CreateAccount };

    explicit LoginScreen(QWidget *parent = nullptr);

    GateButton *googleButton() const { return m_google; }
    GateButton *appleButton() const { return m_apple; }
    GateButton *createAccountButton() const { return m_createAccount; }
    GateButton *compactGoogleButton() const { return m_compactGoogle; }
    GateButton *compactAppleButton() const { return m_compactApple; }
    PlainLabel *errorLine() const { return m_error; }
    ProgressSpinner *progress() const { return m_progress; }
    ProgressSpinner *compactProgress() const { return m_compactProgress; }

    // What a sign-in button does; nothing while a sign-in or sign-out runs.
    void signIn(SignIn which);

private:
    QWidget *buildCompact();
    QWidget *buildFull();
    void build();

    GateButton *m_google = nullptr;
    GateButton *m_apple = nullptr;
    GateButton *m_createAccount = nullptr;
    QWidget *m_buttons = nullptr;
    PlainLabel *m_error = nullptr;
    ProgressSpinner *m_progress = nullptr;
    GateButton *m_compactGoogle = nullptr;
    GateButton *m_compactApple = nullptr;
    QWidget *m_compactButtons = nullptr;
    ProgressSpinner *m_compactProgress = nullptr;
    WidgetRef m_ref;
};

} // namespace kelvo
