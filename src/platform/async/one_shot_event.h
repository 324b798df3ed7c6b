#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace kelvo {

// Something that happens once (an answer arrived, a wait was cancelled): a coroutine awaits it,
// others fire it. Firing before anyone waits is kept; firing again does nothing.
class OneShotEvent : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFired() const { return m_fired; }
    void fire();
    QCoro::Task<> wait();

Q_SIGNALS:
    void fired();

private:
    bool m_fired = false;
};

} // namespace kelvo
