#include "platform/firebase/firestore/grpc_connection.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <QMetaObject>
#include <QUrl>

#include <algorithm>

namespace kelvo::firestore::detail {

namespace {

class UiTag final
{
public:
    explicit UiTag(std::function<void(bool)> onUi) : m_onUi(std::move(onUi)) {}
    std::function<void(bool)> m_onUi;
};

} // namespace

FirestoreException toException(const grpc::Status &status)
{
    return FirestoreException(ErrorCode(int(status.error_code())), QString::fromStdString(status.error_message()));
}

GrpcConnection::GrpcConnection(const FirestoreSettings &settings)
    : m_settings(settings)
    , m_receiver(new QObject)
{
    m_databaseName = QStringLiteral("projects/%1/databases/%2").arg(settings.projectId, settings.databaseId).toStdString();
    m_documentsRoot = m_databaseName + "/documents";

    grpc::ChannelArguments arguments;
    // Our own backoff paces the retries; the channel should try again soon after the service
    // is back rather than wait out its long default reconnect delays. (The "minimum reconnect
    // backoff" is, in gRPC's core, the time one connection attempt may take: it keeps its
    // default of 20 s, so that a slow handshake is not cut short.)
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 250);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 5000);
    // Pings on an open call (a live listener's stream) notice a connection that died without a
    // word (a laptop that slept, a network that changed); the stream then fails and reconnects.
    // A quiet stream sends no data, so pings must not wait for data between them.
    const std::chrono::milliseconds keepalive = settings.keepaliveTime.value_or(
        settings.useTls ? std::chrono::milliseconds(30000) : std::chrono::milliseconds(0));
    if (keepalive.count() > 0) {
        arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, int(keepalive.count()));
        arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, int(settings.keepaliveTimeout.count()));
        arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
        arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    }
    arguments.SetMaxReceiveMessageSize(-1);
    arguments.SetInt(GRPC_ARG_HTTP2_HPACK_TABLE_SIZE_ENCODER, 0);
    std::shared_ptr<grpc::ChannelCredentials> credentials = settings.useTls
        ? grpc::SslCredentials(grpc::SslCredentialsOptions())
        : grpc::InsecureChannelCredentials();
    const std::string target = QStringLiteral("%1:%2").arg(settings.host).arg(settings.port).toStdString();
    m_channel = grpc::CreateCustomChannel(target, credentials, arguments);
    m_stub = v1::Firestore::NewStub(m_channel);
    m_genericStub = std::make_unique<grpc::GenericStub>(m_channel);
    m_worker = std::thread([this] { run(); });
}

GrpcConnection::~GrpcConnection()
{
    for (const std::weak_ptr<grpc::ClientContext> &weak : m_contexts) {
        if (std::shared_ptr<grpc::ClientContext> context = weak.lock())
            context->TryCancel();
    }
    m_queue.Shutdown();
    m_worker.join();
    // Completions still posted to the receiver are dropped with it.
    delete m_receiver;
}

bool GrpcConnection::retryAfter(const grpc::Status &status, int attempt, Retry retry, bool &freshToken) const
{
    constexpr int maxCancelledRetries = 2;
    freshToken = status.error_code() == grpc::StatusCode::UNAUTHENTICATED && attempt == 0 && m_settings.tokenSource;
    if (freshToken)
        return true;
    return retry == Retry::Cancelled && status.error_code() == grpc::StatusCode::CANCELLED && attempt < maxCancelledRetries;
}

void GrpcConnection::run()
{
    void *tag = nullptr;
    bool ok = false;
    while (m_queue.Next(&tag, &ok)) {
        auto *uiTag = static_cast<UiTag *>(tag);
        post([onUi = std::move(uiTag->m_onUi), ok] { onUi(ok); });
        delete uiTag;
    }
}

void GrpcConnection::post(std::function<void()> onUi)
{
    QMetaObject::invokeMethod(m_receiver, std::move(onUi), Qt::QueuedConnection);
}

void *GrpcConnection::uiTag(std::function<void(bool)> onUi)
{
    return new UiTag(std::move(onUi));
}

QCoro::Task<std::shared_ptr<grpc::ClientContext>> GrpcConnection::newContext(bool forceRefresh)
{
    QString token;
    if (m_settings.tokenSource) {
        QCoro::Task<QString> fetch = m_settings.tokenSource->token(forceRefresh);
        token = co_await std::move(fetch);
    }
    co_return makeContext(token, /*streaming=*/false);
}

std::shared_ptr<grpc::ClientContext> GrpcConnection::makeContext(const QString &token, bool streaming)
{
    auto context = std::make_shared<grpc::ClientContext>();
    if (!token.isEmpty())
        context->AddMetadata("authorization", "Bearer " + token.toStdString());
    context->AddMetadata("google-cloud-resource-prefix", m_databaseName);
    context->AddMetadata("x-goog-request-params",
                         QStringLiteral("project_id=%1&database_id=%2")
                             .arg(m_settings.projectId, QString::fromUtf8(QUrl::toPercentEncoding(m_settings.databaseId)))
                             .toStdString());
    if (!streaming)
        context->set_deadline(std::chrono::system_clock::now() + m_settings.callTimeout);

    m_contexts.erase(std::remove_if(m_contexts.begin(), m_contexts.end(),
                                    [](const std::weak_ptr<grpc::ClientContext> &weak) { return weak.expired(); }),
                     m_contexts.end());
    m_contexts.push_back(context);
    return context;
}

} // namespace kelvo::firestore::detail
