#pragma once
// SHA-256 digests of the bundle's file copies and of its settings snapshot.

#include <QByteArray>
#include <QString>

// 64 lower-case hex digits of the file's SHA-256, read in blocks of 65,536 bytes (never the
// whole file at once). The empty text when the file cannot be opened (a folder included) or a
// read fails.
QString Sha256FileHex(const QString& path);

// 64 lower-case hex digits of the SHA-256 of the bytes.
QString Sha256BytesHex(const QByteArray& bytes);
