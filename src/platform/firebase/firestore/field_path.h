#pragma once

#include <QString>
#include <QStringList>

namespace kelvo::firestore {

// A path to a field inside a document: its segments ("address", "city").
class FieldPath
{
public:
    FieldPath() = default;
    explicit FieldPath(QStringList segments) : m_segments(std::move(segments)) {}

    // "a.b.c" as update keys and query fields are written; an empty segment is an
    // invalid-argument error.
    static FieldPath fromDotted(const QString &dotted);
    static FieldPath documentId(); // "__name__"

    const QStringList &segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.isEmpty(); }
    FieldPath child(const QString &segment) const;

    // The service's encoding: simple segments as they are, others in back quotes.
    QString canonical() const;

    friend bool operator==(const FieldPath &, const FieldPath &) = default;

private:
    QStringList m_segments;
};

} // namespace kelvo::firestore
