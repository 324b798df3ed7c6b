#pragma once

#include "platform/firebase/firestore/value.h"

namespace kelvo::firestore {

// One document as read: its path relative to the database root ("patients/p1/tasks/t1"),
// whether it exists, and its fields (empty when it does not exist).
class DocumentSnapshot
{
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(QString path, bool exists, Map data = {});

    QString path() const { return m_path; }
    QString id() const;         // last path segment
    QString parentPath() const; // the collection holding it ("patients/p1/tasks")
    bool exists() const { return m_exists; }
    const Map &data() const { return m_data; }
    Value get(const QString &field) const { return m_data.value(field); }

    friend bool operator==(const DocumentSnapshot &, const DocumentSnapshot &) = default;

private:
    QString m_path;
    bool m_exists = false;
    Map m_data;
};

} // namespace kelvo::firestore
