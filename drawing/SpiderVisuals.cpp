#include "drawing/SpiderVisuals.h"

#include "model/ArmGeometry.h"
#include "model/Length.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <map>
#include <mutex>
#include <optional>
#include <string>

// The compiled-in images live in a static library; naming its initialiser keeps them linked.
static void InitSpiderVisualResources()
{
    Q_INIT_RESOURCE(spider_visuals);
}

namespace {

// A PNG of kMaxSpiderVisualSide squared in 32-bit colour, with room to spare.
constexpr int kAllocationLimitMb = 96;
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

using VisualCache = std::map<QString, std::optional<QImage>>;

struct Caches {
    VisualCache files;
    VisualCache resources;
    int loads = 0;
};

Caches& TheCaches()
{
    static Caches caches;
    return caches;
}

// A 3D pane may be painted on a pool thread while the window's thread paints a 2D pane.
std::mutex& CachesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Decodes PNG bytes only; anything else, an empty picture or an oversize one is a miss.
std::optional<QImage> DecodePng(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSpiderVisualSide || size.height() > kMaxSpiderVisualSide)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    if (image.width() < 1 || image.height() < 1)
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> ReadPngFile(const QString& path)
{
    // A user's file (not a compiled-in resource): a FIFO or a device placed under a picture's name
    // would block the paint or never end, so only a regular file is read.
    if (!path.startsWith(u':')) {
        std::string bytes;
        if (!platform::ReadRegularFile(QFile::encodeName(path).toStdString(), bytes, kMaxFileBytes))
            return std::nullopt;
        return DecodePng(QByteArray::fromStdString(bytes));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    return DecodePng(file.read(kMaxFileBytes));
}

// A user's picture is often a photo many times the size any pane shows; kept whole, a 4096 px
// one costs 64 MB and doubles the time of a 3D frame.
std::optional<QImage> ReadUserPngFile(const QString& path)
{
    std::optional<QImage> image = ReadPngFile(path);
    if (image && (image->width() > kMaxUserVisualSide || image->height() > kMaxUserVisualSide))
        *image = image->scaled(kMaxUserVisualSide, kMaxUserVisualSide, Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    return image;
}

using PngReader = std::optional<QImage> (*)(const QString& path);

const QImage* Lookup(VisualCache& cache, const QString& key, const QString& path, PngReader read)
{
    auto found = cache.find(key);
    if (found == cache.end()) {
        ++TheCaches().loads;
        found = cache.emplace(key, read(path)).first;
    }
    return found->second ? &*found->second : nullptr;
}

const QImage* LookupFile(const QString& dataFolder, const QString& candidate)
{
    if (dataFolder.isEmpty())
        return nullptr;
    const QString path = QDir(dataFolder).filePath(QStringLiteral("spider_visuals/") + candidate);
    VisualCache& cache = TheCaches().files;
    if (!cache.contains(path) && !QFileInfo::exists(path)) {
        // Nothing there is a miss as well, cached like one.
        cache.emplace(path, std::nullopt);
        return nullptr;
    }
    return Lookup(cache, path, path, ReadUserPngFile);
}

const QImage* LookupResource(const QString& candidate)
{
    static const bool initialised = (InitSpiderVisualResources(), true);
    (void)initialised;
    const QString name = SpiderVisualResourceName(candidate);
    return Lookup(TheCaches().resources, QStringLiteral("resource:") + name, SpiderVisualResourcePath(name),
                  ReadPngFile);
}

}  // namespace

QString SpiderVisualModelToken(const QString& model)
{
    QString token;
    for (const QChar c : model) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            token += QChar(u - u'A' + u'a');
        else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            token += c;
        else if (u == u'-' || u == u'_')
            token += QLatin1Char('_');
    }
    return token;
}

QStringList SpiderVisualCandidates(const ArmModel& arm)
{
    QStringList names;
    const QString token = SpiderVisualModelToken(arm.model);
    if (!token.isEmpty()) {
        const QString kind = IsOffsetArm(arm) ? QStringLiteral("offsetarm") : QStringLiteral("straight");
        names << QStringLiteral("spider_%1_%2.png").arg(token, kind);
        names << QStringLiteral("spider_%1.png").arg(token);
    }
    const Length diameter = ArmSpiderDiameter(arm);
    if (diameter > 0)
        names << QStringLiteral("spider_%1.png").arg(RoundToWholeMillimetres(diameter));
    return names;
}

QString SpiderVisualResourceName(const QString& candidate)
{
    QString name = QStringLiteral("HALVORSETT_VISUAL_");
    for (const QChar c : candidate) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            name += QChar(u - u'a' + u'A');
        else if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            name += c;
        else
            name += QLatin1Char('_');
    }
    return name;
}

QString SpiderVisualResourcePath(const QString& resourceName)
{
    return QStringLiteral(":/spider_visuals/") + resourceName;
}

const QImage* LoadSpiderVisual(const ArmModel& arm, const QString& dataFolder)
{
    const std::lock_guard lock(CachesMutex());
    for (const QString& candidate : SpiderVisualCandidates(arm)) {
        if (const QImage* image = LookupFile(dataFolder, candidate))
            return image;
        if (const QImage* image = LookupResource(candidate))
            return image;
    }
    return nullptr;
}

bool IsUserSpiderVisual(const QImage* visual)
{
    if (!visual)
        return false;
    const std::lock_guard lock(CachesMutex());
    for (const auto& [path, image] : TheCaches().files)
        if (image && &*image == visual)
            return true;
    return false;
}

void ResetSpiderVisualCaches()
{
    const std::lock_guard lock(CachesMutex());
    TheCaches() = Caches{};
}

int SpiderVisualLoadCount()
{
    const std::lock_guard lock(CachesMutex());
    return TheCaches().loads;
}
