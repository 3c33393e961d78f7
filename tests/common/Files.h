#pragma once
// Whole-file reads and writes for test fixtures.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace hvtest {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

inline bool WriteFile(const QString& path, const std::string& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data.data(), static_cast<qint64>(data.size())) == static_cast<qint64>(data.size());
}

}  // namespace hvtest
