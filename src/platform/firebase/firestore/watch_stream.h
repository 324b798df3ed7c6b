#pragma once

#include "platform/firebase/firestore/backoff.h"
#include "platform/firebase/firestore/grpc_connection.h"
#include "platform/firebase/firestore/watch_change_aggregator.h"

#include <QObject>

#include <memory>

namespace kelvo::firestore::detail {

class ListenCall;

// The one Listen stream of a connection, shared by every listener. It opens with the first
// listener and closes with the last; when it breaks it reconnects with backoff and resumes every
// target from its last consistent snapshot; a refused token is refreshed before the next try.
class WatchStream
{
public:
    explicit WatchStream(GrpcConnection &connection);
    ~WatchStream();

    int listen(WatchTarget target, WatchChangeAggregator::Listener listener);
    void unlisten(int key);

private:
    QCoro::Task<> open();
    void onOpen();
    void onMessage(const v1::ListenResponse &response);
    void onClosed(const grpc::Status &status);
    void closeIfIdle();

    GrpcConnection &m_connection;
    WatchChangeAggregator m_aggregator;
    std::shared_ptr<ListenCall> m_call;
    ExponentialBackoff m_backoff;
    QObject m_timerContext; // reconnect timers die with the stream
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_opening = false;
    bool m_waitingToReconnect = false;
};

} // namespace kelvo::firestore::detail
