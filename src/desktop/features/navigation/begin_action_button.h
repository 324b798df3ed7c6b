#pragma once

#include "desktop/binding/widget_ref.h"

#include <QPushButton>

namespace kelvo {

// The navigation column's button that starts an AI session: "Start AI Session" ("Start" in
// the compact header), on the primary colour, always enabled. A press starts a session as the
// first press of the Start key does; while a session already records, it does what the Start
// key does then (a screenshot), so a running recording is never thrown away. A failure is
// shown as a short message.
class BeginActionButton : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int kVerticalSpace = 4;

    explicit BeginActionButton(bool compact, QWidget *parent = nullptr);

    // The wrapper that adds the 4 pixels above and below.
    static QWidget *withSpace(BeginActionButton *button);

private:
    void press();
    void restyle();

    WidgetRef m_ref;
};

} // namespace kelvo
