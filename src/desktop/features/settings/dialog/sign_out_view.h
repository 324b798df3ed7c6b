#pragma once

#include "desktop/binding/widget_ref.h"

#include <QWidget>

class QPushButton;

namespace kelvo {

// The settings dialog's Sign Out tab: "Are you sure you want to sign out?" with "Cancel" and
// "Sign Out". Both close the dialog (`closeRequested`). Signing out while an AI session records,
// while a start is under way, or while the AI pipeline has a patient selected is refused with a
// snack bar: the recording would go on behind the login screen and the next physician would
// inherit it.
class SignOutView : public QWidget
{
    Q_OBJECT

public:
    static const QString kRefusedMessage;

    explicit SignOutView(QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *signOutButton() const { return m_signOut; }

signals:
    void closeRequested();

private:
    void signOut();

    QPushButton *m_cancel;
    QPushButton *m_signOut;
    WidgetRef m_ref;
};

} // namespace kelvo
