#pragma once

#include <QString>
#include <QUrl>

namespace kelvo {

// What one check of the update feed found.
struct UpdateCheckOutcome
{
    enum class Kind {
        UpdateAvailable, // the feed offers a newer version: `offeredVersion`, from `downloadPage`
        UpToDate,        // the running version is the newest (or newer than the one offered)
        FeedUnreachable, // the feed did not answer with a document
        FeedUnreadable,  // not well-formed, without a download, or a version that is not a valid semantic version
    };

    Kind kind = Kind::FeedUnreachable;
    QString runningVersion;
    QString offeredVersion; // as the feed spells it (may be unreadable)
    QUrl downloadPage;      // UpdateAvailable: where the physician downloads it

    bool operator==(const UpdateCheckOutcome &) const = default;
};

// Shows the physician what a check found (the desktop shows a dialog whose button opens the
// download page in the browser). Returns at once; the prompt lives on by itself.
class UpdatePrompt
{
public:
    virtual ~UpdatePrompt() = default;
    virtual void show(const UpdateCheckOutcome &outcome) = 0;
};

} // namespace kelvo
