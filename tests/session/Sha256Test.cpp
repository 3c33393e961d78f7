/*
 * Checks SHA-256 digests as lowercase hex text, for bytes in memory and for files. Messages with
 * known digests go through both routes, so the two must also agree with each other. Random files
 * are compared with the digest of an outside program, and paths that cannot be read must give an
 * empty text. Each test that writes files does so in its own temporary folder.
 */
#include "SessionTestSupport.h"

#include "session/Sha256.h"

#include <QProcess>
#include <QRandomGenerator>

using namespace hvtest;

TEST(Sha256, StandardVectors)
{
    struct Case {
        QByteArray message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {QByteArray(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256BytesHex(c.message), QLatin1String(c.digest));
        // Every message goes into the same file, so WriteText must replace what the case before
        // left there.
        const QString path = dir.filePath(QStringLiteral("m.bin"));
        WriteText(path, c.message);
        EXPECT_EQ(Sha256FileHex(path), QLatin1String(c.digest)) << c.message.left(20).toStdString();
    }
}

// Files around the 65,536-byte block edge, judged by coreutils' sha256sum.
TEST(Sha256, FilesAgreeWithSha256sum)
{
    QTemporaryDir dir;
    QRandomGenerator random(17);
    // 300001 bytes make four full blocks of 65,536 and a rest of 37,857, so the hash must carry
    // over from block to block.
    for (const qsizetype size :
         {qsizetype(0), qsizetype(65535), qsizetype(65536), qsizetype(65537), qsizetype(300001)}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(random.bounded(256));
        const QString path = dir.filePath(QStringLiteral("data_%1.bin").arg(size));
        WriteText(path, bytes);
        QProcess sum;
        sum.start(QStringLiteral("sha256sum"), {path});
        ASSERT_TRUE(sum.waitForFinished(30000));
        // sha256sum prints the 64 hex digits first and the file name after them, so the cut keeps
        // the digest alone.
        const QString expected = QString::fromLatin1(sum.readAllStandardOutput().left(64));
        EXPECT_EQ(Sha256FileHex(path), expected) << size;
    }
}

TEST(Sha256, UnreadablePathsGiveTheEmptyText)
{
    QTemporaryDir dir;
    EXPECT_EQ(Sha256FileHex(dir.path()), QString());  // a folder
    EXPECT_EQ(Sha256FileHex(dir.filePath(QStringLiteral("missing.xlsx"))), QString());
    EXPECT_EQ(Sha256FileHex(QString()), QString());
}
