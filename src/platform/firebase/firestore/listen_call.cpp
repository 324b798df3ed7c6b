/*
 * Runs a Listen call on the generated stub with a context made by the caller, by the same steps as
 * GrpcListenCall: one read pending, writes one at a time, and finish once neither is pending.
 * Every step runs on the UI thread through tags that keep the object alive.
 */
#include "platform/firebase/firestore/listen_call.h"

namespace kelvo::firestore::detail {

ListenCall::ListenCall(GrpcConnection &connection, Handler handler)
    : m_connection(connection)
    , m_handler(std::move(handler))
{
}

void *ListenCall::tag(void (ListenCall::*step)(bool))
{
    return m_connection.uiTag([self = shared_from_this(), step](bool ok) { ((*self).*step)(ok); });
}

void ListenCall::start(std::shared_ptr<grpc::ClientContext> context)
{
    m_context = std::move(context);
    // A cancel that came before the context existed is applied now, so the call ends as soon as it
    // starts.
    if (m_cancelled)
        m_context->TryCancel();
    m_stream = m_connection.stub().PrepareAsyncListen(m_context.get(), m_connection.queue());
    m_stream->StartCall(tag(&ListenCall::onStarted));
}

void ListenCall::write(const v1::ListenRequest &request)
{
    m_writes.push_back(request);
    flushWrites();
}

void ListenCall::cancel()
{
    m_cancelled = true;
    m_handler = {};
    if (m_context)
        m_context->TryCancel();
}

void ListenCall::onStarted(bool ok)
{
    if (!ok) {
        finish();
        return;
    }
    m_started = true;
    startRead();
    if (!m_cancelled && m_handler.onOpen)
        m_handler.onOpen();
    flushWrites();
}

void ListenCall::startRead()
{
    m_reading = true;
    m_stream->Read(&m_response, tag(&ListenCall::onRead));
}

void ListenCall::onRead(bool ok)
{
    m_reading = false;
    if (!ok || m_cancelled) {
        finish();
        return;
    }
    // The message is moved out and the buffer cleared before the next read reuses it.
    const v1::ListenResponse response = std::move(m_response);
    m_response.Clear();
    startRead();
    if (m_handler.onMessage) {
        auto onMessage = m_handler.onMessage; // the handler may cancel this call
        onMessage(response);
    }
}

void ListenCall::flushWrites()
{
    if (!m_started || m_writing || m_finishRequested || m_cancelled || m_writes.empty())
        return;
    m_writing = true;
    m_stream->Write(m_writes.front(), tag(&ListenCall::onWritten));
}

void ListenCall::onWritten(bool ok)
{
    m_writing = false;
    m_writes.pop_front();
    if (m_finishRequested) {
        finish();
        return;
    }
    if (ok)
        flushWrites(); // a failed write is followed by a failed read, which ends the call
}

void ListenCall::finish()
{
    m_finishRequested = true;
    if (m_reading || m_writing || m_finishing)
        return;
    m_finishing = true;
    m_stream->Finish(&m_status, tag(&ListenCall::onFinished));
}

void ListenCall::onFinished(bool)
{
    // onClosed runs at most once and never after cancel; its status is the call's own, with no
    // parse failure to put in its place.
    if (!m_cancelled && m_handler.onClosed) {
        auto onClosed = m_handler.onClosed;
        m_handler = {};
        onClosed(m_status);
    }
}

} // namespace kelvo::firestore::detail
