/*
 * Runs one Listen call on the generic stub: a token is fetched, the call started, and each
 * completion-queue step (start, read, write, finish) comes back on the UI thread as a member call
 * whose tag keeps the object alive. One read is kept pending while the call runs, writes queue
 * until the previous one ends, and finish waits until neither is pending. onClosed runs at most
 * once, and no handler callback runs after cancel.
 */
#include "platform/firebase/firestore/grpc_listen_call.h"

#include "platform/async/detached_task.h"

#include <grpcpp/impl/codegen/proto_utils.h>

namespace kelvo::firestore::detail {

namespace {
const std::string listenMethod = "/google.firestore.v1.Firestore/Listen";
} // namespace

std::shared_ptr<GrpcListenCall> GrpcListenCall::open(GrpcConnection &connection, Handler handler, bool freshToken)
{
    auto call = std::make_shared<GrpcListenCall>(connection, std::move(handler));
    runDetached(call->start(freshToken));
    return call;
}

GrpcListenCall::GrpcListenCall(GrpcConnection &connection, Handler handler)
    : m_connection(connection)
    , m_handler(std::move(handler))
{
}

QCoro::Task<> GrpcListenCall::start(bool freshToken)
{
    const std::shared_ptr<GrpcListenCall> self = shared_from_this();
    // The source is held here: the connection may be gone by the time the token arrives (then
    // this call was cancelled).
    const std::shared_ptr<TokenSource> tokenSource = m_connection.settings().tokenSource;
    QString token;
    std::optional<grpc::Status> failure;
    if (tokenSource) {
        try {
            QCoro::Task<QString> fetch = tokenSource->token(freshToken);
            token = co_await std::move(fetch);
        } catch (const std::exception &error) {
            failure = grpc::Status(grpc::StatusCode::UNAVAILABLE, error.what());
        }
    }
    // A cancel that came while the token was awaited had no context to cancel; returning here
    // keeps the call from being made.
    if (m_cancelled)
        co_return;
    if (failure) {
        // Posted rather than closed here, so onClosed comes at a later turn of the event loop even
        // when the token fails at once inside open.
        m_connection.post([self, status = *failure] { self->close(status); });
        co_return;
    }
    m_context = m_connection.makeContext(token, /*streaming=*/true);
    m_stream = m_connection.genericStub().PrepareCall(m_context.get(), listenMethod, m_connection.queue());
    m_stream->StartCall(tag(&GrpcListenCall::onStarted));
}

void *GrpcListenCall::tag(void (GrpcListenCall::*step)(bool))
{
    return m_connection.uiTag([self = shared_from_this(), step](bool ok) { ((*self).*step)(ok); });
}

void GrpcListenCall::write(const v1::ListenRequest &request)
{
    grpc::ByteBuffer buffer;
    bool ownsBuffer = false;
    // The generic stub carries raw bytes, so the request is serialized as it is queued.
    grpc::SerializationTraits<v1::ListenRequest>::Serialize(request, &buffer, &ownsBuffer);
    m_writes.push_back(std::move(buffer));
    flushWrites();
}

void GrpcListenCall::cancel()
{
    m_cancelled = true;
    m_handler = {};
    // Cancelling the context makes the pending operations complete with ok false, which leads
    // through finish.
    if (m_context)
        m_context->TryCancel();
}

void GrpcListenCall::onStarted(bool ok)
{
    if (!ok) {
        finish();
        return;
    }
    m_started = true;
    // The read is started before onOpen so that one is pending whatever the handler does; writes
    // queued before the start, or by onOpen, go out after it.
    startRead();
    if (!m_cancelled && m_handler.onOpen) {
        auto onOpen = m_handler.onOpen; // the handler may cancel this call
        onOpen();
    }
    flushWrites();
}

void GrpcListenCall::startRead()
{
    m_reading = true;
    m_stream->Read(&m_response, tag(&GrpcListenCall::onRead));
}

void GrpcListenCall::onRead(bool ok)
{
    m_reading = false;
    if (!ok || m_cancelled) {
        finish();
        return;
    }
    v1::ListenResponse response;
    const grpc::Status parsed = grpc::SerializationTraits<v1::ListenResponse>::Deserialize(&m_response, &response);
    if (!parsed.ok()) {
        // Reported in place of the status the cancelled call ends with.
        m_failure = grpc::Status(grpc::StatusCode::INTERNAL, "Response message parsing error: " + parsed.error_message());
        m_context->TryCancel();
        finish();
        return;
    }
    startRead();
    if (m_handler.onMessage) {
        auto onMessage = m_handler.onMessage; // the handler may cancel this call
        onMessage(response);
    }
}

void GrpcListenCall::flushWrites()
{
    if (!m_started || m_writing || m_finishRequested || m_cancelled || m_writes.empty())
        return;
    m_writing = true;
    m_stream->Write(m_writes.front(), tag(&GrpcListenCall::onWritten));
}

void GrpcListenCall::onWritten(bool ok)
{
    m_writing = false;
    // The sent buffer is dropped whatever ok was; a Finish deferred while this write was pending
    // is made now.
    m_writes.pop_front();
    if (m_finishRequested) {
        finish();
        return;
    }
    if (ok)
        flushWrites(); // a failed write is followed by a failed read, which ends the call
}

void GrpcListenCall::finish()
{
    m_finishRequested = true;
    // Finish waits until no read or write is pending; onRead and onWritten call back into here,
    // and m_finishing keeps it to one Finish.
    if (m_reading || m_writing || m_finishing)
        return;
    m_finishing = true;
    m_stream->Finish(&m_status, tag(&GrpcListenCall::onFinished));
}

void GrpcListenCall::onFinished(bool)
{
    close(m_failure.value_or(m_status));
}

void GrpcListenCall::close(const grpc::Status &status)
{
    if (m_cancelled || !m_handler.onClosed)
        return;
    auto onClosed = m_handler.onClosed;
    m_handler = {};
    onClosed(status);
}

} // namespace kelvo::firestore::detail
