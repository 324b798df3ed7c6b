#pragma once

#include "platform/firebase/firestore/document_snapshot.h"

#include <QList>

namespace kelvo::firestore {

// A query's result: its documents in the query's order, as of `readTime`.
struct QuerySnapshot
{
    QList<DocumentSnapshot> docs;
    Timestamp readTime;

    qsizetype size() const { return docs.size(); }
    bool empty() const { return docs.isEmpty(); }
};

} // namespace kelvo::firestore
