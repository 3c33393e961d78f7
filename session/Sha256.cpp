/*
 * Digests a file or a byte array into hex text; the file path opens its own descriptor and streams
 * it through a QFile.
 */
#include "session/Sha256.h"

#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 kBlockBytes = 65536;

}  // namespace

QString Sha256FileHex(const QString& path)
{
    // A FIFO would block the open and a device never ends: only a regular file has a digest.
    const int fd = platform::OpenRegularFile(QFile::encodeName(path).toStdString());
    if (fd < 0)
        return {};
    QFile file;
    // AutoCloseHandle makes the QFile close the descriptor on every return below; after a failed
    // open it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> block(kBlockBytes);
    for (;;) {
        const qint64 n = file.read(block.data(), kBlockBytes);
        // A read error drops the partial hash instead of returning a prefix's digest.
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
