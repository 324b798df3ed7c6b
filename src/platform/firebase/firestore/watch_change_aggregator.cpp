/*
 * Maps each listener to one numbered server target. m_targetIdByKey ties the listener's fixed key
 * to its current target id, which changes when relisten asks afresh. handle routes each response:
 * document changes go into a target's pending map, target changes set the current and reset flags
 * and record tokens, and filters check counts. A global NO_CHANGE with a read time runs
 * raiseSnapshots, which folds pending into documents, commits tokens and calls listeners.
 * streamClosed drops uncommitted progress so that streamOpened can resend every target from its
 * committed token.
 */
#include "platform/firebase/firestore/watch_change_aggregator.h"

#include "platform/firebase/firestore/value_codec.h"

#include <algorithm>

namespace kelvo::firestore::detail {

// m_root is built from m_database, which works because m_database is declared before m_root and so
// is initialised first.
WatchChangeAggregator::WatchChangeAggregator(std::string database, std::function<void(const v1::ListenRequest &)> send)
    : m_database(std::move(database))
    , m_root(m_database + "/documents")
    , m_send(std::move(send))
{
}

int WatchChangeAggregator::addListener(WatchTarget target, Listener listener)
{
    // Keys and target ids come from separate counters, so a listener's key stays fixed while its
    // target id can change.
    const int key = m_nextKey++;
    const int targetId = m_nextTargetId++;
    TargetState &state = m_targets[targetId];
    state.key = key;
    state.target = std::move(target);
    state.listener = std::move(listener);
    m_targetIdByKey.insert(key, targetId);
    // While the stream is closed the target is only stored; streamOpened sends it later.
    if (m_open)
        sendAdd(targetId, state);
    return key;
}

void WatchChangeAggregator::removeListener(int key)
{
    auto it = m_targetIdByKey.find(key);
    if (it == m_targetIdByKey.end())
        return;
    const int targetId = it.value();
    m_targetIdByKey.erase(it);
    // Once erased, later responses naming this id are dropped by targetIdsOf.
    m_targets.erase(targetId);
    if (m_open)
        sendRemove(targetId);
}

void WatchChangeAggregator::streamOpened()
{
    m_open = true;
    // Each target is asked for again. sendAdd chooses between resuming from the committed token
    // and resetting.
    for (auto &[targetId, state] : m_targets)
        sendAdd(targetId, state);
}

void WatchChangeAggregator::streamClosed()
{
    m_open = false;
    for (auto &[targetId, state] : m_targets) {
        state.pending.clear();
        state.reset = false;
        state.current = false;
        // Rolls back to the last committed token, because the changes seen after it were just
        // discarded. Resuming from the later token would skip them.
        state.resumeToken = state.committedResumeToken;
    }
}

void WatchChangeAggregator::sendAdd(int targetId, TargetState &state)
{
    // Without a resume token the server sends the whole result again: what we hold is replaced.
    state.reset = state.committedResumeToken.empty();
    // Pending changes and the current flag start over for the new request. raiseSnapshots skips
    // the target until it is current again.
    state.pending.clear();
    state.current = false;

    v1::ListenRequest request;
    request.set_database(m_database);
    v1::Target *target = request.mutable_add_target();
    target->set_target_id(targetId);
    if (state.target.isDocument()) {
        // A document target lists its one full name. A query target sends a parent and a
        // structured query, both built against m_root.
        target->mutable_documents()->add_documents(documentName(state.target.documentPath, m_root));
    } else {
        target->mutable_query()->set_parent(state.target.query.parentName(m_root));
        *target->mutable_query()->mutable_structured_query() = state.target.query.toProto(m_root);
    }
    if (!state.committedResumeToken.empty())
        target->set_resume_token(state.committedResumeToken);
    m_send(request);
}

void WatchChangeAggregator::sendRemove(int targetId)
{
    v1::ListenRequest request;
    request.set_database(m_database);
    request.set_remove_target(targetId);
    m_send(request);
}

QList<int> WatchChangeAggregator::targetIdsOf(const google::protobuf::RepeatedField<int32_t> &ids) const
{
    QList<int> known;
    for (int32_t id : ids) {
        // Drops unknown ids, such as removed or relistened targets, and duplicates. Ids [5, 5, 9]
        // with only 5 known give [5].
        if (m_targets.count(id) && !known.contains(id))
            known << id;
    }
    return known;
}

void WatchChangeAggregator::setPending(const QList<int> &targetIds, const QString &path,
                                       const std::optional<DocumentSnapshot> &document)
{
    for (int id : targetIds) {
        // Ids come from targetIdsOf, so operator[] finds an existing entry.
        TargetState &state = m_targets[id];
        if (state.target.isDocument() && state.target.documentPath != path)
            continue; // not the document this target watches
        // A later change to the same path replaces the earlier one, so only the newest state
        // counts at the next raise.
        state.pending.insert(path, document);
    }
}

void WatchChangeAggregator::handle(const v1::ListenResponse &response)
{
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange:
        handleTargetChange(response.target_change());
        break;
    case v1::ListenResponse::kDocumentChange: {
        const v1::DocumentChange &change = response.document_change();
        const QList<int> added = targetIdsOf(change.target_ids());
        const QList<int> removed = targetIdsOf(change.removed_target_ids());
        try {
            const DocumentSnapshot document = decodeDocument(change.document(), m_root);
            // A target named in both lists ends with the removal, because it is applied second.
            setPending(added, document.path(), document);
            setPending(removed, document.path(), std::nullopt);
        } catch (const FirestoreException &error) {
            // If decoding throws, every target named in the change, added or removed, is failed.
            fail(added + removed, error);
        }
        break;
    }
    case v1::ListenResponse::kDocumentDelete:
    case v1::ListenResponse::kDocumentRemove: {
        // A delete and a remove are handled alike: the document becomes absent for the listed
        // targets.
        const bool isDelete = response.response_type_case() == v1::ListenResponse::kDocumentDelete;
        const std::string &name = isDelete ? response.document_delete().document() : response.document_remove().document();
        const QList<int> removed = targetIdsOf(isDelete ? response.document_delete().removed_target_ids()
                                                        : response.document_remove().removed_target_ids());
        try {
            // relativePath throws for a name outside root, which fails those targets.
            setPending(removed, relativePath(name, m_root), std::nullopt);
        } catch (const FirestoreException &error) {
            fail(removed, error);
        }
        break;
    }
    case v1::ListenResponse::kFilter:
        handleExistenceFilter(response.filter());
        break;
    default:
        break; // nothing we know: ignored
    }
}

void WatchChangeAggregator::handleTargetChange(const v1::TargetChange &change)
{
    QList<int> ids;
    // An empty target list addresses every target.
    if (change.target_ids().empty()) {
        for (const auto &[id, state] : m_targets)
            ids << id;
    } else {
        ids = targetIdsOf(change.target_ids());
    }

    // A nonzero cause fails the named targets, or all of them when none are named. The numeric
    // code is cast straight to ErrorCode.
    if (change.has_cause() && change.cause().code() != 0) {
        const FirestoreException error(ErrorCode(change.cause().code()), QString::fromStdString(change.cause().message()));
        fail(ids, error, /*removeOnServer=*/false); // the server has dropped them already
        return;
    }

    const std::string &token = change.resume_token();
    // Tokens recorded here are only the latest seen; raiseSnapshots commits them.
    auto updateTokens = [&] {
        if (token.empty())
            return;
        for (int id : ids)
            m_targets[id].resumeToken = token;
    };

    switch (change.target_change_type()) {
    case v1::TargetChange::NO_CHANGE:
        // A NO_CHANGE that names no target but carries a read time is a consistent point for all
        // targets and raises snapshots. Any other NO_CHANGE only records the token.
        if (change.target_ids().empty() && change.has_read_time())
            raiseSnapshots(change.read_time(), token);
        else
            updateTokens();
        break;
    case v1::TargetChange::ADD:
        updateTokens();
        break;
    case v1::TargetChange::REMOVE:
        // The server dropped a target we still want, without saying why: ask for it again.
        if (!change.target_ids().empty()) {
            for (int id : ids)
                relisten(id);
        }
        break;
    case v1::TargetChange::CURRENT:
        // Marks the targets ready, but no snapshot goes out until the next global NO_CHANGE.
        for (int id : ids)
            m_targets[id].current = true;
        updateTokens();
        break;
    case v1::TargetChange::RESET:
        for (int id : ids) {
            // The server will resend the whole result, so the next raise starts from nothing
            // instead of from documents.
            m_targets[id].reset = true;
            m_targets[id].pending.clear();
        }
        updateTokens();
        break;
    default:
        break;
    }
}

void WatchChangeAggregator::handleExistenceFilter(const v1::ExistenceFilter &filter)
{
    // Filters for unknown targets are ignored. A mismatch between the filter's count and the
    // documents the target would hold means changes were missed. For example, count 3 against 2
    // known documents triggers relisten.
    auto it = m_targets.find(filter.target_id());
    if (it == m_targets.end())
        return;
    // A document target holds at most its one document (setPending keeps no other).
    if (applied(it->second).size() != filter.count())
        relisten(filter.target_id());
}

void WatchChangeAggregator::relisten(int targetId)
{
    // Extracting removes the old id from m_targets first, so responses still arriving for it are
    // ignored, while the state moves to the new id.
    auto node = m_targets.extract(targetId);
    if (node.empty())
        return;
    if (m_open)
        sendRemove(targetId);
    const int newId = m_nextTargetId++;
    TargetState &state = m_targets[newId] = std::move(node.mapped());
    // With no tokens, sendAdd sets reset and the whole result is fetched again. The old documents
    // stay until the next raise replaces them.
    state.committedResumeToken.clear();
    state.resumeToken.clear();
    // Overwrites the key's old target id.
    m_targetIdByKey.insert(state.key, newId);
    if (m_open)
        sendAdd(newId, state);
    else
        state.reset = true;
}

QMap<QString, DocumentSnapshot> WatchChangeAggregator::applied(const TargetState &state) const
{
    // With reset set, the pending changes form the whole result. Otherwise they apply on top of
    // documents: {a, b} with pending {b: none, c: doc} gives {a, c}.
    QMap<QString, DocumentSnapshot> documents = state.reset ? QMap<QString, DocumentSnapshot>() : state.documents;
    for (auto it = state.pending.cbegin(); it != state.pending.cend(); ++it) {
        if (it.value())
            documents.insert(it.key(), *it.value());
        else
            documents.remove(it.key());
    }
    return documents;
}

QList<DocumentSnapshot> WatchChangeAggregator::ordered(const TargetState &state) const
{
    // Values come in path order, which document targets keep. Query results are sorted by lessThan
    // and cut to limit, where a negative limit means none. For example, limit 2 with 5 documents
    // keeps the first two.
    QList<DocumentSnapshot> documents = state.documents.values();
    if (state.target.isDocument())
        return documents;
    const QueryDefinition &query = state.target.query;
    std::sort(documents.begin(), documents.end(),
              [&query](const DocumentSnapshot &a, const DocumentSnapshot &b) { return query.lessThan(a, b); });
    if (query.limit >= 0 && documents.size() > query.limit)
        documents.resize(query.limit);
    return documents;
}

void WatchChangeAggregator::raiseSnapshots(const google::protobuf::Timestamp &readTime, const std::string &globalToken)
{
    std::vector<std::pair<int, QuerySnapshot>> snapshots;
    for (auto &[id, state] : m_targets) {
        // A target that is not current has an incomplete result, so its pending changes wait.
        if (!state.current)
            continue;
        // A target that has never raised does so now even if its result is empty or unchanged, so
        // every listener gets a first snapshot.
        bool changed = !state.raised;
        if (state.reset || !state.pending.isEmpty()) {
            QMap<QString, DocumentSnapshot> documents = applied(state);
            // A result equal to the last one is not a change, for example a document added then
            // removed before the raise.
            if (documents != state.documents) {
                state.documents = std::move(documents);
                changed = true;
            }
            state.pending.clear();
            state.reset = false;
        }
        // A global token overrides each target's own latest token before it is committed.
        if (!globalToken.empty())
            state.resumeToken = globalToken;
        state.committedResumeToken = state.resumeToken;
        if (!changed)
            continue;
        state.raised = true;
        // Snapshots are collected and delivered afterwards, so callbacks never run while m_targets
        // is being iterated.
        snapshots.emplace_back(state.key, QuerySnapshot{ordered(state), Timestamp{readTime.seconds(), readTime.nanos()}});
    }
    // A listener may add or remove listeners; each is called only while still registered.
    for (const auto &[key, snapshot] : snapshots) {
        auto it = m_targetIdByKey.constFind(key);
        if (it == m_targetIdByKey.cend())
            continue;
        // Copies the callback so it stays valid if the listener removes itself while it runs.
        auto onSnapshot = m_targets[it.value()].listener.onSnapshot;
        if (onSnapshot)
            onSnapshot(snapshot);
    }
}

void WatchChangeAggregator::fail(const QList<int> &targetIds, const FirestoreException &error, bool removeOnServer)
{
    // Handlers run only after every failed target is removed, so a handler that adds or removes
    // listeners finds the failed ones gone.
    std::vector<std::function<void(const FirestoreException &)>> handlers;
    for (int id : targetIds) {
        auto it = m_targets.find(id);
        if (it == m_targets.end())
            continue;
        handlers.push_back(it->second.listener.onError);
        m_targetIdByKey.remove(it->second.key);
        m_targets.erase(it);
        // The caller passes false when the server has already dropped the targets.
        if (m_open && removeOnServer)
            sendRemove(id);
    }
    for (const auto &handler : handlers) {
        if (handler)
            handler(error);
    }
}

void WatchChangeAggregator::failAll(const FirestoreException &error)
{
    // Ids are collected first because fail erases entries from m_targets.
    QList<int> ids;
    for (const auto &[id, state] : m_targets)
        ids << id;
    fail(ids, error);
}

} // namespace kelvo::firestore::detail
