#include "session/Sha256.h"

#include <QCryptographicHash>
#include <QFile>

#include <vector>

namespace {

constexpr qint64 kBlockBytes = 65536;

}  // namespace

QString Sha256FileHex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> block(kBlockBytes);
    for (;;) {
        const qint64 n = file.read(block.data(), kBlockBytes);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.data(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString Sha256BytesHex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
