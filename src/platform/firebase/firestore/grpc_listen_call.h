#pragma once

#include "platform/firebase/firestore/grpc_connection.h"
#include "platform/firebase/firestore/listen_call.h"

#include <grpcpp/support/byte_buffer.h>

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>

namespace kelvo::firestore::detail {

// The Listen stream over gRPC: one read is always outstanding, writes go out one at a time.
//
// Responses arrive as raw messages and are parsed here. A response that does not parse ends the
// call at once with INTERNAL: past it the stream's framing cannot be trusted, and gRPC's own
// reader would report the failure as the end of the messages and then wait for a status the
// server never sends, a stream that hangs without a word. (The Firestore emulator garbles the
// framing when a write's change and a new target's first result go out at the same moment.)
class GrpcListenCall final : public ListenCall, public std::enable_shared_from_this<GrpcListenCall>
{
public:
    // Takes a token (a fresh one when asked) and starts the call.
    static std::shared_ptr<GrpcListenCall> open(GrpcConnection &connection, Handler handler, bool freshToken);

    GrpcListenCall(GrpcConnection &connection, Handler handler);

    void write(const v1::ListenRequest &request) override;
    void cancel() override;

private:
    QCoro::Task<> start(bool freshToken);
    void *tag(void (GrpcListenCall::*step)(bool));
    void onStarted(bool ok);
    void startRead();
    void onRead(bool ok);
    void flushWrites();
    void onWritten(bool ok);
    void finish();
    void onFinished(bool ok);
    void close(const grpc::Status &status);

    GrpcConnection &m_connection;
    Handler m_handler;
    std::shared_ptr<grpc::ClientContext> m_context;
    std::unique_ptr<grpc::GenericClientAsyncReaderWriter> m_stream;
    std::deque<grpc::ByteBuffer> m_writes;
    grpc::ByteBuffer m_response;
    grpc::Status m_status;
    std::optional<grpc::Status> m_failure; // found here, reported in place of the call's status
    bool m_started = false;
    bool m_reading = false;
    bool m_writing = false;
    bool m_finishRequested = false;
    bool m_finishing = false;
    bool m_cancelled = false;
};

} // namespace kelvo::firestore::detail
