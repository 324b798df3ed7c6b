#pragma once

#include "platform/async/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QWidget;

namespace kelvo {

class PlainLabel;

// A tool tip of its own for one widget: shown after the pointer has rested on the widget for
// the delay, below it or above it, in plain text on the theme's inverse surface; gone when the
// pointer leaves, a button is pressed or the widget hides. The delay runs on the Clock.
//
//   DelayedToolTip::attach(avatar, "click to start new, ...", {.delay = 2s, .placement = Above, .pixelSize = 13});
class DelayedToolTip : public QObject
{
    Q_OBJECT

public:
    enum class Placement { Below, Above };
    struct Options
    {
        std::chrono::milliseconds delay{500};
        Placement placement = Placement::Below;
        int pixelSize = 12;
    };

    // Lives as long as `target`.
    static DelayedToolTip *attach(QWidget *target, const QString &text, Options options);
    static DelayedToolTip *attach(QWidget *target, const QString &text) { return attach(target, text, Options{}); }

    void setText(const QString &text);
    QString text() const { return m_text; }
    bool isShowing() const;
    // The tip's window while shown (tests).
    QWidget *tipWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DelayedToolTip(QWidget *target, const QString &text, Options options);
    void showTip();
    void hideTip();

    QWidget *m_target;
    QString m_text;
    Options m_options;
    ClockTimer m_timer;
    QPointer<QWidget> m_tip;
    PlainLabel *m_label = nullptr;
};

} // namespace kelvo
