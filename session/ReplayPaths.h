#pragma once
// Where replayed steps open and save their workbooks, and the writer of the replay's text files.
// Recorded paths may come from another system: "/" and "\" both separate folders.

#include <QString>

// The folders a relative name is looked up in.
struct ReplayFolders {
    QString replayFolder;  // the folder of the replay file
    QString sessionDir;  // the run's bundle folder (may be empty)
};

// The path a replayed open reads. Absolute (a leading separator, two separators or a drive letter
// with a colon and a separator) is taken as it is; a relative name is tried in the replay folder,
// the bundle folder, the bundle's "replay_outputs" and its "outputs" (the last two by the last
// component), the first existing wins, else the replay folder's. Returned weakly canonical (existing
// leading components with links resolved, "." and ".." removed). An empty name stays empty.
QString ResolveReplayInputPath(const QString& file, const ReplayFolders& folders);

// The path a replayed save writes: the bundle's "replay_outputs" folder (created mode 0700)
// joined with the name's last component; "", "." and ".." become "replay_layout.xlsx". Without a
// bundle folder the replay folder takes its place.
QString ResolveReplayOutputPath(const QString& file, const ReplayFolders& folders);

// The name's last component, both separators counted.
QString ReplayPathLastComponent(const QString& file);

enum class ParentFolder {
    Create,
    MustExist,
};

// Writes a byte-order mark and the text as UTF-8 by atomic replacement: a temporary sibling is
// renamed over the name, so a link standing at the name is replaced, never written through. False
// when the file could not be written (the target is then unchanged).
bool WriteUtf8TextFile(const QString& text, const QString& path, ParentFolder parent = ParentFolder::Create);
