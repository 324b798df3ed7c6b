#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace kelvo {

// Where the task recordings of the current run are kept: the folder "kelvo_record" in the
// system's temporary folder. The recordings are patients' voices, so the folder is private to
// the user (mode 0700, owned by the user, not a link). When the temporary folder's
// "kelvo_record" is a link or somebody else's, it is not used; a private one is made instead:
// "kelvo_record" in the user's runtime folder ($XDG_RUNTIME_DIR), else a fresh
// "kelvo_record-XXXXXX" in the temporary folder. The folder is deleted whole at start-up and
// when the main window closes (cleanupRecordingTempFiles), never per file.
inline constexpr auto kRecordingFolderName = "kelvo_record";

// The private recording folder, made (with missing parents) when needed. Throws
// AudioError when no private folder can be had.
QString ensureRecordingFolder();

// The conventional location: the temporary folder joined with "kelvo_record".
QString recordingFolderPath();

// Deletes every recording folder of this user (the ones ensureRecordingFolder may use) with all
// its contents, printing "[REC] Cleaned up " + folder for each. Links are removed, never
// followed; a folder that is a link or somebody else's is left alone. Failures are printed
// ("[REC] Failed to clean up recording temp files: " + error); never throws.
QCoro::Task<> cleanupRecordingTempFiles();

} // namespace kelvo
