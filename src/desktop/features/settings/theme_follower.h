#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace kelvo {

// Runs `restyle` now and again whenever another theme is applied (applyTheme replaces the
// application's palette), for the colours a widget sets on its children itself. Lives as long
// as `widget`.
class ThemeFollower : public QObject
{
    Q_OBJECT

public:
    static void attach(QWidget *widget, std::function<void()> restyle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeFollower(QWidget *widget, std::function<void()> restyle);

    std::function<void()> m_restyle;
    bool m_restyling = false;
};

} // namespace kelvo
