#pragma once

#include "platform/firebase/firestore/collection_reference.h"
#include "platform/firebase/firestore/document_reference.h"
#include "platform/firebase/firestore/firestore_settings.h"
#include "platform/firebase/firestore/query.h"
#include "platform/firebase/firestore/transaction.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo::firestore {

// A Cloud Firestore database. Copies share one connection (and one Listen stream); the
// connection closes when the last copy and the last reference made from it are gone.
// Everything is used from the UI thread; results arrive there.
class Firestore
{
public:
    explicit Firestore(FirestoreSettings settings);

    const FirestoreSettings &settings() const;

    CollectionReference collection(const QString &path) const;
    DocumentReference doc(const QString &path) const;
    Query collectionGroup(const QString &collectionId) const;

    // Runs `body` in a transaction: its reads go through the transaction and its writes are
    // committed together. When the commit or a read is aborted by a concurrent change (or fails
    // in a transient way), `body` runs again, with backoff, up to `maxAttempts` times in all;
    // other failures, and those of the last attempt, reach the caller.
    template <class T>
    QCoro::Task<T> runTransaction(std::function<QCoro::Task<T>(Transaction &)> body, int maxAttempts = 5) const
    {
        std::optional<T> result;
        co_await runTransactionAttempts(
            [&body, &result](Transaction &transaction) -> QCoro::Task<> { result = co_await body(transaction); },
            maxAttempts);
        co_return std::move(*result);
    }

    QCoro::Task<> runTransactionAttempts(std::function<QCoro::Task<>(Transaction &)> body, int maxAttempts) const;

private:
    static QCoro::Task<> runAttempts(std::shared_ptr<detail::FirestoreClient> client,
                                     std::function<QCoro::Task<>(Transaction &)> body, int maxAttempts);

    std::shared_ptr<detail::FirestoreClient> m_client;
};

// A new automatic document id: 20 characters of [A-Za-z0-9].
QString autoId();

} // namespace kelvo::firestore
