#pragma once

#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace kelvo {

class PlainLabel;

// The screen that stands in for the application while the machine is offline: the router's
// /no-internet route, and the whole offline application that the start-up runs when it finds
// no connection.
//
// On a dark gradient: below a window height of 200 only the title, as a bar that moves the
// window when dragged and restores the full window on a double click; otherwise the Wi-Fi-off
// icon, the title, the explanation, "Try Again" and the word KELVO at the bottom.
//
// "Try Again" reads connectivity again in the routed application (the router's gates then run
// with the new reading); the offline application has no state scope and restarts instead, so
// that the start-up runs again.
class NoConnectionScreen : public QWidget
{
    Q_OBJECT

public:
    enum class Mode {
        Routed,             // shown by the router, inside the application's state scope
        OfflineApplication, // the offline application's only screen
    };

    // Below this window height the compact form is shown.
    static constexpr int kCompactBelowHeight = 200;

    explicit NoConnectionScreen(Mode mode = Mode::Routed, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool isCompact() const;
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QWidget *compactBar() const { return m_compact; }

    // What "Try Again" does.
    void tryAgain();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildCompact();
    QWidget *buildFull();
    void chooseForm();

    Mode m_mode;
    QStackedLayout *m_forms;
    QWidget *m_compact;
    PlainLabel *m_compactTitle = nullptr;
    QWidget *m_full;
    QPushButton *m_tryAgain = nullptr;
};

} // namespace kelvo
