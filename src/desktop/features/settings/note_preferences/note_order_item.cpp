/*
 * Converts note-insertion items to and from their stored tokens and gives each type its title,
 * icon and labels. make() gives every item a new random id, so parsing the same token twice yields
 * two distinct items. kLooks is the single table that titleOf() and iconOf() consult.
 * sectionTypes() lists the six section types that missingSections() checks.
 */
#include "desktop/features/settings/note_preferences/note_order_item.h"

#include "core/providers/note_preferences.h"

#include <QUuid>

namespace kelvo {

namespace {

const QString kText = QStringLiteral("text");
const QString kTab = QString::fromLatin1(notetokens::tab);
const QString kEnter = QString::fromLatin1(notetokens::enter);

struct TypeLook
{
    const char *type;
    const char *title;
    const char *icon;
};

// Every type the editor knows, with its title and Material icon.
constexpr TypeLook kLooks[] = {
    {"text", "Text / Dot Phrase", "short_text"},
    {notetokens::history, "History", "history_edu"},
    {notetokens::ros, "ROS (Review of Systems)", "checklist"},
    {notetokens::physicalExam, "Physical Exam", "accessibility_new"},
    {notetokens::procedures, "Procedures", "medical_services_outlined"},
    {notetokens::reassessment, "Reassessment", "rate_review_outlined"},
    {notetokens::assessmentAndPlan, "Assessment & Plan", "assignment_outlined"},
    {notetokens::tab, "Send Tab", "keyboard_tab"},
    {notetokens::enter, "Send Enter", "keyboard_return"},
};

const TypeLook *lookOf(const QString &type)
{
    for (const TypeLook &look : kLooks) {
        // A linear scan; a type missing from the table yields nullptr, and the callers then fall
        // back to the type itself as the title and to a generic icon.
        if (type == QLatin1String(look.type))
            return &look;
    }
    return nullptr;
}

} // namespace

NoteOrderItem NoteOrderItem::make(const QString &type, const QString &text)
{
    // Ids only match items to rows; toSerializedString() does not write them.
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), type, text};
}

NoteOrderItem NoteOrderItem::fromSerialized(const QString &token)
{
    const QString spaced = QString::fromLatin1(notetokens::textPrefix);
    const QString bare = QString::fromLatin1(notetokens::bareTextPrefix);
    if (token.startsWith(spaced))
        return make(kText, token.mid(spaced.size()));
    if (token.startsWith(bare))
        return make(kText, token.mid(bare.size()));
    // The prelim token becomes an editable text item holding defaultPrelimPref, and it is saved
    // back as a text token from then on.
    if (token == QLatin1String(notetokens::prelim))
        return make(kText, QString::fromLatin1(defaultPrelimPref));
    // Any other token, known or not, becomes an item of that type; an unknown one shows the token
    // itself as its title.
    return make(token);
}

QString NoteOrderItem::toSerializedString() const
{
    // Text items are written as the text prefix followed by their text; every other item is
    // written as its bare type.
    return isText() ? QString::fromLatin1(notetokens::textPrefix) + text : type;
}

bool NoteOrderItem::isText() const
{
    return type == kText;
}

bool NoteOrderItem::isTab() const
{
    return type == kTab;
}

bool NoteOrderItem::isEnter() const
{
    return type == kEnter;
}

QString NoteOrderItem::title() const
{
    return noteorder::titleOf(type);
}

QString NoteOrderItem::iconName() const
{
    return noteorder::iconOf(type);
}

QString NoteOrderItem::kindTag() const
{
    // Key presses are checked first; the rest are either text or a section.
    if (isKeyPress())
        return QStringLiteral("KEY PRESS");
    return isText() ? QStringLiteral("TEXT") : QStringLiteral("SECTION");
}

QString NoteOrderItem::removeToolTip() const
{
    if (isTab())
        return QStringLiteral("Remove tab");
    if (isEnter())
        return QStringLiteral("Remove enter");
    return isText() ? QStringLiteral("Remove text section") : QStringLiteral("Remove section");
}

QStringList serialized(const QList<NoteOrderItem> &items)
{
    QStringList tokens;
    tokens.reserve(items.size());
    for (const NoteOrderItem &item : items)
        tokens.append(item.toSerializedString());
    return tokens;
}

namespace noteorder {

const QStringList &sectionTypes()
{
    static const QStringList types{
        QString::fromLatin1(notetokens::history),      QString::fromLatin1(notetokens::ros),
        QString::fromLatin1(notetokens::physicalExam), QString::fromLatin1(notetokens::procedures),
        QString::fromLatin1(notetokens::reassessment), QString::fromLatin1(notetokens::assessmentAndPlan),
    };
    return types;
}

QString titleOf(const QString &type)
{
    const TypeLook *look = lookOf(type);
    return look ? QString::fromLatin1(look->title) : type;
}

QString iconOf(const QString &type)
{
    const TypeLook *look = lookOf(type);
    // Unknown types share one generic document icon.
    return QString::fromLatin1(look ? look->icon : "article_outlined");
}

QStringList missingSections(const QList<NoteOrderItem> &items)
{
    QStringList missing;
    // Missing sections keep the order of sectionTypes(), which is also the order of the Add
    // Section menu.
    for (const QString &section : sectionTypes()) {
        const bool present = std::any_of(items.cbegin(), items.cend(), [&](const NoteOrderItem &item) {
            // A type counts as present only through an item that is a section, so the result is
            // empty once all six are in the list.
            return item.isSection() && item.type == section;
        });
        if (!present)
            missing.append(section);
    }
    return missing;
}

} // namespace noteorder

} // namespace kelvo
