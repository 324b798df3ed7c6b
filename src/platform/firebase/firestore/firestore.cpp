/*
 * Creates the FirestoreClient that every reference made here shares. Runs transactions by retrying
 * whole attempts: begin, run the body against a Transaction that collects writes, then commit
 * those writes together.
 */
#include "platform/firebase/firestore/firestore.h"

#include "platform/async/clock.h"
#include "platform/firebase/firestore/backoff.h"
#include "platform/firebase/firestore/firestore_client.h"

#include <QRandomGenerator>

namespace kelvo::firestore {

Firestore::Firestore(FirestoreSettings settings)
    : m_client(std::make_shared<detail::FirestoreClient>(std::move(settings)))
{
}

const FirestoreSettings &Firestore::settings() const
{
    return m_client->settings();
}

CollectionReference Firestore::collection(const QString &path) const
{
    return CollectionReference(m_client, path);
}

DocumentReference Firestore::doc(const QString &path) const
{
    return DocumentReference(m_client, path);
}

Query Firestore::collectionGroup(const QString &collectionId) const
{
    detail::QueryDefinition definition;
    definition.collectionId = collectionId;
    definition.allDescendants = true;
    return Query(m_client, std::move(definition));
}

QCoro::Task<> Firestore::runTransactionAttempts(std::function<QCoro::Task<>(Transaction &)> body, int maxAttempts) const
{
    return runAttempts(m_client, std::move(body), maxAttempts);
}

QCoro::Task<> Firestore::runAttempts(std::shared_ptr<detail::FirestoreClient> client,
                                     std::function<QCoro::Task<>(Transaction &)> body, int maxAttempts)
{
    detail::ExponentialBackoff backoff;
    // The transaction id of the previous attempt, passed to beginTransaction on a retry. It is
    // empty on the first attempt.
    std::string previous;
    for (int attempt = 1;; ++attempt) {
        std::string id;
        bool commitSent = false;
        std::exception_ptr failure;
        try {
            id = co_await client->beginTransaction(previous);
            Transaction transaction(client, id);
            co_await body(transaction);
            // Set before the commit is awaited, so once the commit has been sent no rollback
            // follows, even if the commit fails.
            commitSent = true;
            co_await client->commit(std::move(transaction.m_writes), id);
            co_return;
        } catch (...) {
            // Stored so the rollback below can be awaited, since co_await is not allowed inside a
            // catch handler.
            failure = std::current_exception();
        }
        if (!id.empty() && !commitSent) {
            try {
                co_await client->rollback(id);
            } catch (const FirestoreException &) {
                // The transaction ends on the server by itself.
            }
        }
        bool transient = false;
        // Only FirestoreException codes that are not permanent count as transient. Any other
        // exception, including one the body throws, is rethrown at once.
        try {
            std::rethrow_exception(failure);
        } catch (const FirestoreException &error) {
            transient = !isPermanentError(error.code());
        } catch (...) {
        }
        // With maxAttempts 3, failures of attempts 1 and 2 are retried and the third is rethrown.
        // A maxAttempts of 1 or less never retries.
        if (!transient || attempt >= maxAttempts)
            std::rethrow_exception(failure);
        previous = id;
        // A fresh backoff's first delay is zero, so the second attempt starts at once, and later
        // attempts wait about 1 s, then 1.5 s, and so on.
        co_await Clock::instance().sleep(backoff.nextDelay());
    }
}

QString autoId()
{
    static const QLatin1String alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString id(20, Qt::Uninitialized);
    for (QChar &c : id)
        c = QLatin1Char(alphabet[qsizetype(QRandomGenerator::system()->bounded(quint32(alphabet.size())))]);
    return id;
}

} // namespace kelvo::firestore
