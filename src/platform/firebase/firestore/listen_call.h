#pragma once

#include "platform/firebase/firestore/grpc_connection.h"

#include <deque>
#include <functional>
#include <memory>

namespace kelvo::firestore::detail {

// One Listen stream on the wire: writes are queued and sent one at a time, a read is always
// outstanding, and the handler runs on the UI thread. After `cancel()` the handler is not
// called again; the call then winds itself down.
class ListenCall : public std::enable_shared_from_this<ListenCall>
{
public:
    struct Handler
    {
        std::function<void()> onOpen;
        std::function<void(const v1::ListenResponse &)> onMessage;
        std::function<void(const grpc::Status &)> onClosed;
    };

    ListenCall(GrpcConnection &connection, Handler handler);

    void start(std::shared_ptr<grpc::ClientContext> context);
    void write(const v1::ListenRequest &request);
    void cancel();

private:
    void *tag(void (ListenCall::*step)(bool));
    void onStarted(bool ok);
    void startRead();
    void onRead(bool ok);
    void flushWrites();
    void onWritten(bool ok);
    void finish();
    void onFinished(bool ok);

    GrpcConnection &m_connection;
    Handler m_handler;
    std::shared_ptr<grpc::ClientContext> m_context;
    std::unique_ptr<grpc::ClientAsyncReaderWriterInterface<v1::ListenRequest, v1::ListenResponse>> m_stream;
    std::deque<v1::ListenRequest> m_writes;
    v1::ListenResponse m_response;
    grpc::Status m_status;
    bool m_started = false;
    bool m_reading = false;
    bool m_writing = false;
    bool m_finishRequested = false;
    bool m_finishing = false;
    bool m_cancelled = false;
};

} // namespace kelvo::firestore::detail
