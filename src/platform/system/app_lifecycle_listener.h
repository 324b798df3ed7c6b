#pragma once

#include <QObject>

#include <functional>

namespace kelvo {

// Calls back when the application becomes active again (it was inactive, hidden or suspended
// and now has the focus), as the application's state changes report it. Listens from creation
// until it is destroyed; without a GUI application it never calls back.
class AppLifecycleListener final : public QObject
{
    Q_OBJECT

public:
    explicit AppLifecycleListener(std::function<void()> onResume, QObject *parent = nullptr);

private:
    void stateChanged(Qt::ApplicationState state);

    std::function<void()> m_onResume;
    Qt::ApplicationState m_state = Qt::ApplicationInactive;
};

} // namespace kelvo
