#pragma once
// The optional git queries of the build information. git runs from an argument list (never
// through a shell), with its error output discarded, every program the repository's configuration
// could start switched off and a time limit; every failure gives the empty text.

#include <QString>
#include <QStringList>

inline constexpr int kGitTimeoutMs = 3000;
inline constexpr qsizetype kCommandOutputMaxChars = 4000;

// The project's own source folders, whose local changes the status query lists.
QStringList ProjectSourceFolders();

// The nearest folder at or above programFolder that holds a ".git" entry (folder or file), or
// the empty text. Only the program's own folder is searched from: a work tree around the
// current directory says nothing about the program that runs.
QString FindGitRoot(const QString& programFolder);

// Runs `git -c core.fsmonitor=false --no-optional-locks -C <workTree> <arguments...>` and returns
// its decoded, trimmed standard output; empty when git is missing, fails, exits non-zero or
// runs past timeoutMs (the process is then killed).
QString RunGitCapture(const QString& workTree, const QStringList& arguments, int timeoutMs = kGitTimeoutMs);

// Command output as text: UTF-8, or byte by byte when it is not valid UTF-8; blanks, tabs, CR
// and LF removed at both ends; past kCommandOutputMaxChars cut there and "..." appended.
QString DecodeCommandOutput(const QByteArray& bytes);

// The short commit id of the work tree's HEAD, or empty.
QString GitShortCommit(const QString& workTree, int timeoutMs = kGitTimeoutMs);

// `git status --short` over the project's source folders, or empty (also for a clean tree). The
// content filters of the configuration (which the tree's attributes pick and which a status runs
// on changed files) are switched off, and submodules are not looked into: the tree's own files
// run no program. Empty too when the filters cannot be listed.
QString GitDirtySummary(const QString& workTree, int timeoutMs = kGitTimeoutMs);
