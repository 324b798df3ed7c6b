#pragma once

#include "platform/async/clock.h"
#include "platform/firebase/firestore/backoff.h"
#include "platform/firebase/firestore/listen_call.h"
#include "platform/firebase/firestore/watch_change_aggregator.h"

#include <memory>
#include <string>

namespace kelvo::firestore::detail {

// The one Listen stream of a connection, shared by every listener. It opens with the first
// listener and closes with the last. When it breaks it reconnects after the backoff's delay
// (on the Clock) and resumes every target from its last consistent snapshot; a refused token
// is replaced by a fresh one at the next try; an error that retrying cannot mend fails every
// listener.
class WatchStream
{
public:
    // `database` is "projects/P/databases/D"; `openCall` opens one Listen stream.
    WatchStream(std::string database, ListenCallFactory openCall, ExponentialBackoff backoff = ExponentialBackoff());
    ~WatchStream();
    WatchStream(const WatchStream &) = delete;
    WatchStream &operator=(const WatchStream &) = delete;

    int listen(WatchTarget target, WatchChangeAggregator::Listener listener);
    void unlisten(int key);

private:
    void open();
    void onOpen();
    void onMessage(const v1::ListenResponse &response);
    void onClosed(const grpc::Status &status);
    void closeIfIdle();

    ListenCallFactory m_openCall;
    WatchChangeAggregator m_aggregator;
    std::shared_ptr<ListenCall> m_call;
    ExponentialBackoff m_backoff;
    ClockTimer m_reconnect;
    bool m_freshToken = false;
};

} // namespace kelvo::firestore::detail
