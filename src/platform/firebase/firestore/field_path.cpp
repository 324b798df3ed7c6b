/*
 * Builds and encodes field paths. Dotted strings are split into checked segments, and the
 * canonical form quotes any segment that is not a plain identifier.
 */
#include "platform/firebase/firestore/field_path.h"

#include "platform/firebase/firestore/firestore_exception.h"

#include <QRegularExpression>

namespace kelvo::firestore {

FieldPath FieldPath::fromDotted(const QString &dotted)
{
    const QStringList segments = dotted.split(QLatin1Char('.'));
    for (const QString &segment : segments) {
        // Both "a..b" and an empty string yield an empty segment and fail.
        if (segment.isEmpty())
            throw FirestoreException(ErrorCode::InvalidArgument,
                                     QStringLiteral("Invalid field path (%1): empty segment").arg(dotted));
    }
    return FieldPath(segments);
}

FieldPath FieldPath::documentId()
{
    return FieldPath({QStringLiteral("__name__")});
}

FieldPath FieldPath::child(const QString &segment) const
{
    QStringList segments = m_segments;
    segments << segment;
    return FieldPath(segments);
}

QString FieldPath::canonical() const
{
    static const QRegularExpression simple(QStringLiteral("^[_a-zA-Z][_a-zA-Z0-9]*$"));
    QStringList encoded;
    for (const QString &segment : m_segments) {
        if (simple.match(segment).hasMatch()) {
            encoded << segment;
        } else {
            QString escaped = segment;
            // Backslashes are doubled before back quotes are escaped, so the backslash added
            // before each back quote is not doubled again: a`b becomes `a\`b`.
            escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("`"), QLatin1String("\\`"));
            encoded << QLatin1Char('`') + escaped + QLatin1Char('`');
        }
    }
    return encoded.join(QLatin1Char('.'));
}

} // namespace kelvo::firestore
