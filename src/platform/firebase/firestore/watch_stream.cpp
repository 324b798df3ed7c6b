#include "platform/firebase/firestore/watch_stream.h"

#include "platform/async/clock.h"
#include "platform/firebase/firestore/listen_call.h"

namespace kelvo::firestore::detail {

WatchStream::WatchStream(GrpcConnection &connection)
    : m_connection(connection)
    , m_aggregator(connection.databaseName(), [this](const v1::ListenRequest &request) {
        if (m_call)
            m_call->write(request);
    })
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
    if (!m_call && !m_opening && !m_waitingToReconnect)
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
    if (!m_aggregator.isEmpty() || !m_call)
        return;
    m_call->cancel();
    m_call.reset();
    m_aggregator.streamClosed();
}

QCoro::Task<> WatchStream::open()
{
    m_opening = true;
    const std::weak_ptr<int> alive = m_alive;
    std::shared_ptr<grpc::ClientContext> context;
    std::optional<FirestoreException> failure;
    try {
        context = co_await m_connection.newContext(false, /*streaming=*/true);
    } catch (const std::exception &error) {
        failure = FirestoreException(ErrorCode::Unauthenticated, QString::fromUtf8(error.what()));
    }
    if (alive.expired())
        co_return;
    m_opening = false;
    if (failure) {
        onClosed(grpc::Status(grpc::StatusCode::UNAVAILABLE, failure->message().toStdString()));
        co_return;
    }
    if (m_aggregator.isEmpty())
        co_return;
    m_call = std::make_shared<ListenCall>(
        m_connection, ListenCall::Handler{[this] { onOpen(); },
                                          [this](const v1::ListenResponse &response) { onMessage(response); },
                                          [this](const grpc::Status &status) { onClosed(status); }});
    m_call->start(std::move(context));
}

void WatchStream::onOpen()
{
    m_aggregator.streamOpened();
}

void WatchStream::onMessage(const v1::ListenResponse &response)
{
    m_backoff.reset();
    m_aggregator.handle(response);
    closeIfIdle();
}

void WatchStream::onClosed(const grpc::Status &status)
{
    m_call.reset();
    m_aggregator.streamClosed();
    if (m_aggregator.isEmpty())
        return;
    const auto code = ErrorCode(int(status.error_code()));
    if (code == ErrorCode::Unauthenticated)
        m_connection.requestTokenRefresh();
    if (isPermanentError(code)) {
        // The stream itself was refused (not one target): the listeners cannot be served.
        m_aggregator.failAll(toException(status));
        return;
    }
    m_waitingToReconnect = true;
    Clock::instance().singleShot(m_backoff.nextDelay(), &m_timerContext, [this] {
        m_waitingToReconnect = false;
        if (!m_aggregator.isEmpty() && !m_call && !m_opening)
            open();
    });
}

} // namespace kelvo::firestore::detail
