#pragma once

#include "core/services/snackbar_messenger.h"
#include "platform/state/state.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>

namespace kelvo {

// Saves the example-note boxes one after another, each to the position where the note its box
// was editing is stored at that moment. The stored list closes its gaps (a note emptied and
// left is removed and the later ones move up), so a box's own position may hold another note
// by the time it saves: the save then goes to that note's new position, or adds a new note,
// and never overwrites a note the box did not show. One save at a time, so each one starts
// from the list the previous one left.
//
// Outlives the editor: saves still queued when it goes away are made all the same.
class ExampleNoteSaves : public std::enable_shared_from_this<ExampleNoteSaves>
{
public:
    ExampleNoteSaves(Scope &scope, std::shared_ptr<SnackbarMessenger> messenger);

    // `text` typed in box `boxIndex` (0 to 2), which was in step with the stored note
    // `editedFrom` (empty for a box that showed no note).
    void save(qsizetype boxIndex, QString text, QString editedFrom);

    // Where a box's save goes in `stored`: its own position while that still holds the note it
    // edited, else that note's position now, else (a new note) the end of the list. None when
    // there is nothing to change (a blank text for a note that is gone, the text already
    // stored there) or no room (three notes stored already).
    struct Target
    {
        std::optional<qsizetype> index;
        bool noRoom = false;
    };
    static Target targetOf(const QStringList &stored, qsizetype boxIndex, const QString &text, const QString &editedFrom);

private:
    struct Pending
    {
        qsizetype boxIndex;
        QString text;
        QString editedFrom;
    };

    QCoro::Task<> drain();

    QPointer<Scope> m_scope;
    std::shared_ptr<SnackbarMessenger> m_messenger;
    std::deque<Pending> m_pending;
    bool m_draining = false;
};

} // namespace kelvo
