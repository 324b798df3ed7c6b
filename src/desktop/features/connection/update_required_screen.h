#pragma once

#include <QWidget>

namespace kelvo {

// The only screen of the update-required application, which the start-up runs instead of the
// application when the update feed names a newer version (the self-updater shows its own
// dialog). "Update required!" in the middle; the whole screen moves the window when dragged,
// and a double click gives back a 700 × 500 window with the window buttons, centred. Each time
// it is shown it takes the window out of always-on-top.
class UpdateRequiredScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kRestoredSize{700, 500};

    explicit UpdateRequiredScreen(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace kelvo
