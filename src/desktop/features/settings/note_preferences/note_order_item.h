#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// One row of the note-insertion sequence as the editor shows it. `id` is a fresh random UUID
// made with every row, also when a stored list is read again; it names the row while it is
// shown. `type` is "text", a section token, "tab", "enter" or any other stored token; `text`
// is a text entry's literal text (empty for every other row).
struct NoteOrderItem
{
    QString id;
    QString type;
    QString text;

    // A new row with a new id.
    static NoteOrderItem make(const QString &type, const QString &text = QString());
    // A row for a stored token: "text: x" and "text:x" are text entries with the text x, the
    // older "prelim" a text entry with "..prelim", any other token a row of that type.
    static NoteOrderItem fromSerialized(const QString &token);
    // The stored token: "text: " and the text for a text entry, else the type.
    QString toSerializedString() const;

    bool isText() const;
    bool isTab() const;
    bool isEnter() const;
    bool isKeyPress() const { return isTab() || isEnter(); }
    bool isSection() const { return !isText() && !isKeyPress(); }

    // What the row is called, its Material icon, and its kind tag ("KEY PRESS", "TEXT",
    // "SECTION").
    QString title() const;
    QString iconName() const;
    QString kindTag() const;
    // The remove button's tool tip ("Remove tab", "Remove text section", ...).
    QString removeToolTip() const;
};

QStringList serialized(const QList<NoteOrderItem> &items);

namespace noteorder {

// The six section tokens in their fixed order.
const QStringList &sectionTypes();
// The title and icon of a type, as NoteOrderItem::title() and iconName() give them.
QString titleOf(const QString &type);
QString iconOf(const QString &type);
// The section tokens not yet the type of a section row of `items`, in the fixed order.
QStringList missingSections(const QList<NoteOrderItem> &items);

} // namespace noteorder

} // namespace kelvo
