/*
 * Sets the flag before emitting, so a wait that starts after firing returns at once without the
 * signal.
 */
#include "platform/async/one_shot_event.h"

#include <QCoro/QCoroSignal>

namespace kelvo {

void OneShotEvent::fire()
{
    if (m_fired)
        return;
    m_fired = true;
    Q_EMIT fired();
}

QCoro::Task<> OneShotEvent::wait()
{
    if (!m_fired)
        co_await qCoro(this, &OneShotEvent::fired);
}

} // namespace kelvo
