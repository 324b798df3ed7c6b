#pragma once

#include "platform/async/outstanding_request.h"
#include "platform/firebase/firestore/firestore_exception.h"
#include "platform/firebase/firestore/firestore_settings.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/generic/generic_stub.h>

#include <QObject>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kelvo::firestore::detail {

namespace v1 = google::firestore::v1;

FirestoreException toException(const grpc::Status &status);

// The channel to the Firestore service. gRPC's completion queue runs on a worker thread; every
// completion is handed back to the thread that made the connection (the UI thread), where the
// waiting coroutine resumes or the stream's handler runs.
class GrpcConnection
{
public:
    explicit GrpcConnection(const FirestoreSettings &settings);
    ~GrpcConnection();
    GrpcConnection(const GrpcConnection &) = delete;
    GrpcConnection &operator=(const GrpcConnection &) = delete;

    const FirestoreSettings &settings() const { return m_settings; }
    v1::Firestore::Stub &stub() { return *m_stub; }
    grpc::CompletionQueue *queue() { return &m_queue; }

    // "projects/P/databases/D" and "projects/P/databases/D/documents".
    const std::string &databaseName() const { return m_databaseName; }
    const std::string &documentsRoot() const { return m_documentsRoot; }

    // The stub for calls whose messages we read ourselves (the Listen stream).
    grpc::GenericStub &genericStub() { return *m_genericStub; }

    // A context carrying the token and the routing headers, with the call deadline.
    // `forceRefresh` asks the token source for a fresh token.
    QCoro::Task<std::shared_ptr<grpc::ClientContext>> newContext(bool forceRefresh);
    // The same with a token at hand; `streaming` leaves out the deadline. Every context made
    // here is cancelled when the connection shuts down.
    std::shared_ptr<grpc::ClientContext> makeContext(const QString &token, bool streaming);

    // A completion-queue tag that runs `onUi(ok)` on the UI thread once the operation ends.
    void *uiTag(std::function<void(bool)> onUi);
    // Runs `onUi` on the UI thread at a later turn of its event loop (never once the connection
    // is gone).
    void post(std::function<void()> onUi);

    // Awaitable end of one gRPC operation: `start(tag)` starts it; co_await yields `ok`.
    class Completion
    {
    public:
        Completion(GrpcConnection *connection, std::function<void(void *)> start)
            : m_connection(connection), m_start(std::move(start)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            // Outstanding until the completion has run, or was dropped with the connection.
            auto outstanding = std::make_shared<OutstandingRequest>();
            m_start(m_connection->uiTag([this, waiter, outstanding](bool ok) {
                m_ok = ok;
                waiter.resume();
            }));
        }
        bool await_resume() const noexcept { return m_ok; }

    private:
        GrpcConnection *m_connection;
        std::function<void(void *)> m_start;
        bool m_ok = false;
    };

    // How a failed call is made again. A refused token is refreshed and the call made once more.
    // With `Cancelled`, a call that the server cancelled though we did not (the emulator does so
    // now and then under load, "call already cancelled") is made up to twice more. Only for calls
    // that may run twice: reads, and writes outside a transaction (a transaction retries as a
    // whole).
    enum class Retry { TokenOnly, Cancelled };

    // One request, one response.
    template <class Response, class Request, class Prepare>
    QCoro::Task<Response> unary(Request request, Prepare prepare, Retry retry)
    {
        bool freshToken = false;
        for (int attempt = 0;; ++attempt) {
            std::shared_ptr<grpc::ClientContext> context = co_await newContext(freshToken);
            Response response;
            grpc::Status status;
            auto reader = ((*m_stub).*prepare)(context.get(), request, &m_queue);
            reader->StartCall();
            co_await Completion(this, [&](void *tag) { reader->Finish(&response, &status, tag); });
            if (status.ok())
                co_return response;
            if (!retryAfter(status, attempt, retry, freshToken))
                throw toException(status);
        }
    }

    // One request, a stream of responses, collected.
    template <class Response, class Request, class Prepare>
    QCoro::Task<std::vector<Response>> serverStream(Request request, Prepare prepare, Retry retry)
    {
        bool freshToken = false;
        for (int attempt = 0;; ++attempt) {
            std::shared_ptr<grpc::ClientContext> context = co_await newContext(freshToken);
            std::vector<Response> responses;
            grpc::Status status;
            auto reader = ((*m_stub).*prepare)(context.get(), request, &m_queue);
            bool ok = co_await Completion(this, [&](void *tag) { reader->StartCall(tag); });
            while (ok) {
                Response response;
                ok = co_await Completion(this, [&](void *tag) { reader->Read(&response, tag); });
                if (ok)
                    responses.push_back(std::move(response));
            }
            co_await Completion(this, [&](void *tag) { reader->Finish(&status, tag); });
            if (status.ok())
                co_return responses;
            if (!retryAfter(status, attempt, retry, freshToken))
                throw toException(status);
        }
    }

private:
    void run();
    // Whether the call that failed with `status` on `attempt` (0 first) is made again; sets
    // `freshToken` for a refused token.
    bool retryAfter(const grpc::Status &status, int attempt, Retry retry, bool &freshToken) const;

    FirestoreSettings m_settings;
    std::string m_databaseName;
    std::string m_documentsRoot;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<v1::Firestore::Stub> m_stub;
    std::unique_ptr<grpc::GenericStub> m_genericStub;
    grpc::CompletionQueue m_queue;
    std::thread m_worker;
    QObject *m_receiver = nullptr; // lives on the UI thread; completions are posted to it
    std::vector<std::weak_ptr<grpc::ClientContext>> m_contexts; // cancelled on shutdown
};

} // namespace kelvo::firestore::detail
