#pragma once

#include "desktop/binding/widget_ref.h"
#include "desktop/features/gates/gate_screen.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace kelvo {

class GateButton;
class PlainLabel;

// The screen of a signed-in physician whose profile is not approved yet (route
// /pending-approval): the approval state, the web portal's /portal page where registration is
// completed, and "Sign Out". A profile that has not arrived yet counts as not approved. The
// router leaves the screen once the profile is approved, and a sign-out returns to /login.
//
// Below 200 high: a bar saying "Approved" or "Pending Approval"; a tap restores the full
// window.
class PendingApprovalScreen : public GateScreen
{
    Q_OBJECT

public:
    explicit PendingApprovalScreen(QWidget *parent = nullptr);

    PlainLabel *title() const { return m_title; }
    PlainLabel *message() const { return m_message; }
    PlainLabel *compactLabel() const { return m_compactLabel; }
    QPushButton *portalLink() const { return m_link; }
    GateButton *signOutButton() const { return m_signOut; }

    // The portal page's address, as the link shows it.
    static QString portalAddress();

    // Opens the portal page in the external browser. When the address cannot be opened, a
    // snack bar says "Could not launch " and the address.
    QCoro::Task<> launchUrl();

private:
    QWidget *buildCompact();
    QWidget *buildFull();
    void build();

    PlainLabel *m_title = nullptr;
    PlainLabel *m_message = nullptr;
    QPushButton *m_link = nullptr;
    GateButton *m_signOut = nullptr;
    PlainLabel *m_compactLabel = nullptr;
    WidgetRef m_ref;
};

} // namespace kelvo
