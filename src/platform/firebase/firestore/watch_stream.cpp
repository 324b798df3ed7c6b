/*
 * Joins one Listen call to the aggregator. The aggregator's send lambda writes on the current
 * call, call events are forwarded to the aggregator, and closeIfIdle ends the call once no
 * listener remains. A broken call is reopened by a Clock timer after the backoff's delay unless
 * the error is permanent.
 */
#include "platform/firebase/firestore/watch_stream.h"

#include "platform/firebase/firestore/grpc_connection.h"

namespace kelvo::firestore::detail {

WatchStream::WatchStream(std::string database, ListenCallFactory openCall, ExponentialBackoff backoff)
    : m_openCall(std::move(openCall))
    , m_aggregator(std::move(database), [this](const v1::ListenRequest &request) {
        // Requests made while no call exists are dropped; streamOpened later resends every target.
        if (m_call)
            m_call->write(request);
    })
    , m_backoff(std::move(backoff))
{
}

WatchStream::~WatchStream()
{
    if (m_call)
        m_call->cancel();
}

int WatchStream::listen(WatchTarget target, WatchChangeAggregator::Listener listener)
{
    const int key = m_aggregator.addListener(std::move(target), std::move(listener));
    // When a reconnect timer is pending, that timer will open the stream, so listen does not open
    // it early.
    if (!m_call && !m_reconnect.isActive())
        open();
    return key;
}

void WatchStream::unlisten(int key)
{
    m_aggregator.removeListener(key);
    closeIfIdle();
}

void WatchStream::closeIfIdle()
{
    if (!m_aggregator.isEmpty())
        return;
    m_reconnect.cancel();
    if (!m_call)
        return;
    m_call->cancel();
    m_call.reset();
    m_aggregator.streamClosed();
}

void WatchStream::open()
{
    if (m_call || m_aggregator.isEmpty())
        return;
    // The flag is consumed, so only the first open after an Unauthenticated close asks for a fresh
    // token.
    const bool freshToken = std::exchange(m_freshToken, false);
    m_call = m_openCall(ListenCall::Handler{[this] { onOpen(); },
                                            [this](const v1::ListenResponse &response) { onMessage(response); },
                                            [this](const grpc::Status &status) { onClosed(status); }},
                        freshToken);
}

void WatchStream::onOpen()
{
    m_aggregator.streamOpened();
}

void WatchStream::onMessage(const v1::ListenResponse &response)
{
    // Any message resets the backoff, so the delay grows only across closes with no message in
    // between.
    m_backoff.reset();
    m_aggregator.handle(response);
    // Handling may have failed listeners and left none.
    closeIfIdle();
}

void WatchStream::onClosed(const grpc::Status &status)
{
    // The call is gone before the aggregator is told, and with no listeners left nothing
    // reconnects.
    m_call.reset();
    m_aggregator.streamClosed();
    if (m_aggregator.isEmpty())
        return;
    const auto code = ErrorCode(int(status.error_code()));
    if (isPermanentError(code)) {
        // The stream itself was refused (not one target): the listeners cannot be served.
        m_aggregator.failAll(toException(status));
        return;
    }
    if (code == ErrorCode::Unauthenticated)
        m_freshToken = true;
    // The timer is kept so that closeIfIdle can cancel it.
    m_reconnect = Clock::instance().startTimer(m_backoff.nextDelay(), [this] { open(); });
}

} // namespace kelvo::firestore::detail
