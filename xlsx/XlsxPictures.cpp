/*
 * Puts a picture on the worksheet currently open in an xlsx package, with its top-left corner at a
 * given cell. AddSheetImage reads the file and hands its bytes to AddSheetImageData, which stores
 * them as a media part and links worksheet to drawing and drawing to image through two
 * relationship parts, creating whichever of these is absent. Column widths of the open sheet set
 * the picture's width, and the pixel size in the image header normally sets its height. The state
 * is in the XlsxPackage passed in: parts are read from it, edited as XML documents and stored
 * back, and failures detected here put a message in package.error.
 */
#include "xlsx/XlsxPictures.h"

#include "platform/RegularFile.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

const std::string kContentTypesPart = "[Content_Types].xml";

// Folds only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string LowerAscii(std::string text)
{
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

// The relationship target that leads from `fromPart` to `toPart`: "../drawings/drawing1.xml"
// from a sheet in xl/worksheets, and right also for parts kept in other folders.
std::string RelativeTarget(const std::string& fromPart, const std::string& toPart)
{
    auto segments = [](const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t slash; (slash = text.find('/', start)) != std::string::npos; start = slash + 1)
            out.push_back(text.substr(start, slash - start));
        out.push_back(text.substr(start));
        return out;
    };
    std::vector<std::string> from = segments(fromPart);
    from.pop_back();  // the part's own file name
    const std::vector<std::string> to = segments(toPart);
    // Counts the leading folders both paths share. The test common + 1 < to.size() keeps the
    // target's file name out of the count, so the result ends in a name even when both parts lie
    // in the same folder.
    size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    std::string target;
    // One step up for each folder of the source that is not shared, then down into the target's.
    // From xl/drawings/drawing1.xml to xl/media/image1.png one folder is shared, "drawings" gives
    // one "../", and the result is "../media/image1.png".
    for (size_t i = common; i < from.size(); ++i)
        target += "../";
    for (size_t i = common; i < to.size(); ++i)
        target += (i > common ? "/" : "") + to[i];
    return target;
}

// "xl/worksheets/" for "xl/worksheets/sheet1.xml": where the part's relative targets start.
std::string PartFolder(const std::string& partName)
{
    const size_t slash = partName.rfind('/');
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

// "xl/" for "xl/worksheets/sheet1.xml": the folder every part of the workbook lies in.
std::string TopFolder(const std::string& partName)
{
    const size_t slash = partName.find('/');
    // A part at the package root gives an empty string, and as a prefix that matches any part
    // name.
    return slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
}

// The name without its namespace prefix: "wsDr" for both "xdr:wsDr" and "wsDr". The view points
// into the caller's string, so it must not outlive the node the name came from.
std::string_view LocalName(const char* name)
{
    const std::string_view n(name);
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Keeps the colon, "xdr:" for "xdr:wsDr", so the result can be put straight before a local name.
// It is empty for a name without a prefix.
std::string Prefix(const char* name)
{
    const std::string_view n(name);
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(n.substr(0, colon + 1));
}

// The first child that is an element, passing over the XML declaration and comments that may stand
// before it. A document without one gives a null node, whose name reads as an empty string.
pugi::xml_node DocumentElement(const pugi::xml_document& doc)
{
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            return n;
    }
    return {};
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3. The value must be finite and fit a long long,
// which callers ensure by clamping first.
long long RoundHalfAway(double v)
{
    return std::llround(v);
}

// Reads a regular file whole; a FIFO or device never blocks the save.
enum class ReadResult { Ok, CannotOpen, Empty, ShortRead };

// Fills bytes only when the result is Ok; after a short read they are cleared again, so a partial
// image is not passed on.
ReadResult ReadImageFile(const QString& path, std::vector<unsigned char>& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return ReadResult::CannotOpen;
    const int fd = platform::OpenRegularFile(native.toStdString());
    if (fd < 0)
        return ReadResult::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::CannotOpen;
    }
    // Sizes above INT32_MAX share the Empty result with zero-length files, and the check comes
    // before the buffer is allocated.
    if (st.st_size <= 0 || st.st_size > INT32_MAX) {
        ::close(fd);
        return ReadResult::Empty;
    }
    const auto size = static_cast<size_t>(st.st_size);
    bytes.assign(size, 0);
    size_t done = 0;
    while (done < size) {
        // A read may return fewer bytes than asked for, so the loop goes on from done. An
        // interrupted call is repeated; end of file or another error stops the loop, and a file
        // that shrank since fstat ends as ShortRead.
        const ssize_t n = ::read(fd, bytes.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done < size) {
        bytes.clear();
        return ReadResult::ShortRead;
    }
    return ReadResult::Ok;
}

// Like the other byte readers below, it does no range check: the caller must have made sure that
// the bytes from at onward exist.
std::uint32_t Be32(const std::vector<unsigned char>& b, size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8)
           | std::uint32_t(b[at + 3]);
}
std::uint32_t Be16(const std::vector<unsigned char>& b, size_t at)
{
    return (std::uint32_t(b[at]) << 8) | std::uint32_t(b[at + 1]);
}
std::uint32_t Le16(const std::vector<unsigned char>& b, size_t at)
{
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8);
}
std::int32_t Le32(const std::vector<unsigned char>& b, size_t at)
{
    // The bytes are joined as unsigned and cast at the end, so a set top bit gives a negative
    // number without shifting into a sign bit.
    return static_cast<std::int32_t>(std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8)
                                     | (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24));
}

// Walks the JPEG segments from the start until a frame header gives the size. Embedded thumbnails
// are not mistaken for the image, because whole segments are skipped by their length rather than
// searched for marker bytes.
bool JpegSize(const std::vector<unsigned char>& b, double& w, double& h)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    size_t i = 2;
    // Four bytes are the marker and its length field, so both can be read without a further check
    // in each round.
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF)
            return false;
        const unsigned marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            // Moves by one byte only, so the last 0xFF of a run is taken as the start of the
            // marker.
            ++i;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the following
        // bytes for a length and lose the segment boundaries.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the minimum of 2 and the
        // step of 2 + length below. A segment at 2 with length 16 is followed by one at 20.
        const size_t length = Be16(b, i + 2);
        if (length < 2)
            return false;
        // C0 to CF are frame headers except C4, C8 and CC, which hold other data and would give a
        // meaningless size.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 > b.size())
                return false;
            // After the marker, the length and one precision byte comes the height, then the
            // width, each two bytes.
            h = Be16(b, i + 5);
            w = Be16(b, i + 7);
            return true;
        }
        i += 2 + length;
    }
    return false;
}

// Pixel width of a column of `chars` characters (Calibri 11: 7-pixel digits).
double ColumnPixels(double chars)
{
    // Written as a negation so that NaN also counts as no width.
    if (!(chars > 0.0))
        return 0.0;
    chars = std::min(chars, 255.0);  // the widest column spreadsheet programs allow
    // The character width is padded, then cut to whole pixels: for 9.140625 characters, (2340 +
    // 18) / 256 * 7 is about 64.5, which gives 64.
    return std::trunc(((256.0 * chars + std::trunc(128.0 / 7.0)) / 256.0) * 7.0);
}

// An explicit defaultColWidth wins if it comes to at least one pixel. Otherwise the width follows
// from baseColWidth, and a missing or out-of-range value counts as 8 characters.
double DefaultColumnPixels(pugi::xml_node worksheet)
{
    pugi::xml_node format = worksheet.child("sheetFormatPr");
    if (pugi::xml_attribute w = format.attribute("defaultColWidth")) {
        const double px = ColumnPixels(w.as_double(0.0));
        if (px > 0.0)
            return px;
    }
    double base = format.attribute("baseColWidth").as_double(8.0);
    if (!(base > 0.0) || base > 255.0)
        base = 8.0;
    // Digits of 7 pixels plus 5 of padding, rounded up to a multiple of 8: 8 characters give 61,
    // then 64 pixels.
    const double px = std::trunc(base * 7.0 + 5.0);
    return std::ceil(px / 8.0) * 8.0;
}

// Width in pixels of `count` columns from `first` on the open worksheet.
double ColumnsPixelWidth(pugi::xml_node worksheet, std::int32_t first, std::int32_t count)
{
    const double fallback = DefaultColumnPixels(worksheet);
    double total = 0.0;
    // The col elements number columns from 1 while first counts from 0, so first 2 and count 3
    // cover columns 3 to 5. The 64-bit counter keeps first + count from overflowing near the
    // 32-bit limit.
    for (std::int64_t k = static_cast<std::int64_t>(first) + 1; k <= static_cast<std::int64_t>(first) + count;
         ++k) {
        double px = fallback;
        for (pugi::xml_node col = worksheet.child("cols").child("col"); col; col = col.next_sibling("col")) {
            // The first range that contains the column decides. A hidden column adds nothing, and
            // a range without a width leaves the sheet's default in place.
            if (col.attribute("min").as_llong(0) <= k && k <= col.attribute("max").as_llong(0)) {
                if (col.attribute("hidden").as_bool(false))
                    px = 0.0;
                else if (col.attribute("width"))
                    px = ColumnPixels(col.attribute("width").as_double(0.0));
                break;
            }
        }
        total += px;
    }
    return total;
}

// Height in pixels of a row with no height of its own, at 96 pixels to 72 points: 15 points give
// 20 pixels. Missing, non-positive or over 409 points counts as 15.
double DefaultRowPixels(pugi::xml_node worksheet)
{
    double points = worksheet.child("sheetFormatPr").attribute("defaultRowHeight").as_double(15.0);
    if (!(points > 0.0) || points > 409.0)
        points = 15.0;
    return points * 96.0 / 72.0;
}

constexpr std::int64_t kMaxShapeId = 0xFFFFFFFFLL;
// Largest extent a drawing may give (ST_PositiveCoordinate).
constexpr double kMaxExtentEmu = 27273042316900.0;

// The drawing's own id counter: one above every shape id already in the drawing.
std::int64_t NextPictureId(pugi::xml_node root)
{
    struct Walker : pugi::xml_tree_walker {
        std::int64_t largest = 1;
        bool for_each(pugi::xml_node& node) override
        {
            // Shape ids are 32-bit unsigned; a larger one in a file must not overflow ours.
            if (node.type() == pugi::node_element && LocalName(node.name()) == "cNvPr")
                largest =
                    std::clamp<std::int64_t>(node.attribute("id").as_llong(0), largest, kMaxShapeId - 1);
            return true;
        }
    } walker;
    root.traverse(walker);
    return walker.largest + 1;
}

}  // namespace

// Only the last extension counts, and its case is kept: "a.b.PNG" gives "PNG". A name that ends in
// a dot, or whose only dot is its first character, gives an empty string.
QString FileExtensionWithoutDot(const QString& path)
{
    const std::filesystem::path p(path.toStdU16String());
    const std::u16string ext = p.filename().extension().u16string();
    if (ext.size() <= 1)
        return QString();
    return QString::fromStdU16String(ext.substr(1));
}

// Matches exactly, so the extension must already be in lower case and without its dot.
bool IsKnownImageExtension(const std::string& extension)
{
    static constexpr std::array<std::string_view, 6> kKnown = {"png", "jpg", "jpeg", "gif", "bmp", "emf"};
    return std::find(kKnown.begin(), kKnown.end(), extension) != kKnown.end();
}

std::string ImageContentType(const std::string& extension)
{
    if (extension == "png")
        return "image/png";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "gif")
        return "image/gif";
    if (extension == "bmp")
        return "image/bmp";
    if (extension == "emf")
        return "image/x-emf";
    return "image/" + extension;
}

// Reads the size from the header only, without decoding the image, and picks the format by
// extension and not by content. Each branch checks the length before it reads. The outputs are
// written only on success, so the caller's values survive a false result.
bool ReadImagePixelSize(const std::vector<unsigned char>& b, const std::string& extension, double& width,
                        double& height)
{
    double w = 0.0, h = 0.0;
    bool ok = false;
    if (extension == "png") {
        static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (b.size() >= 24 && std::memcmp(b.data(), kSig, 8) == 0
            && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
            w = Be32(b, 16);
            h = Be32(b, 20);
            ok = true;
        }
    } else if (extension == "jpg" || extension == "jpeg") {
        ok = JpegSize(b, w, h);
    } else if (extension == "gif") {
        if (b.size() >= 10 && std::memcmp(b.data(), "GIF", 3) == 0) {
            w = Le16(b, 6);
            h = Le16(b, 8);
            ok = true;
        }
    } else if (extension == "bmp") {
        if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
            // A header size of 12 marks the old bitmap header with 16-bit unsigned sizes; the
            // others read here use signed 32-bit ones.
            if (Le32(b, 14) == 12) {
                w = Le16(b, 18);
                h = Le16(b, 20);
            } else {
                w = std::abs(static_cast<double>(Le32(b, 18)));
                // A negative height means rows stored from the top down. Converting to double
                // before taking the absolute value avoids overflow for the smallest 32-bit number.
                h = std::abs(static_cast<double>(Le32(b, 22)));
            }
            ok = true;
        }
    } else if (extension == "emf") {
        // EMR_HEADER: bounds in device pixels at 8, frame in 0.01 mm at 24, " EMF" at 40.
        if (b.size() >= 88 && Le32(b, 0) == 1 && Le32(b, 40) == 0x464D4520) {
            // The frame is in hundredths of a millimetre, not pixels, which suffices because
            // AddSheetImageData uses only the ratio of the sides. Subtracting as doubles keeps
            // extreme coordinates from overflowing.
            const double fw = static_cast<double>(Le32(b, 32)) - Le32(b, 24);
            const double fh = static_cast<double>(Le32(b, 36)) - Le32(b, 28);
            if (fw > 0 && fh > 0) {
                w = fw;
                h = fh;
            } else {
                // The bounds include both edges, hence the + 1: from 0 to 99 is 100 wide.
                w = static_cast<double>(Le32(b, 16)) - Le32(b, 8) + 1;
                h = static_cast<double>(Le32(b, 20)) - Le32(b, 12) + 1;
            }
            ok = true;
        }
    }
    if (!ok || !(w > 0.0) || !(h > 0.0))
        return false;
    width = w;
    height = h;
    return true;
}

// Registers a content type for an extension, which must be passed in lower case because only the
// file's side is folded. An existing Default for it is kept with whatever type it names.
bool EnsureContentTypeDefault(XlsxPackage& package, const std::string& extension,
                              const std::string& contentType)
{
    pugi::xml_document doc;
    if (!ReadPackageXmlPart(package, kContentTypesPart, doc))
        return false;
    pugi::xml_node types = doc.child("Types");
    if (!types) {
        package.error = QStringLiteral("failed to parse xlsx XML part: ") + Utf8ToWide(kContentTypesPart);
        return false;
    }
    bool found = false;
    for (pugi::xml_node d = types.child("Default"); d; d = d.next_sibling("Default")) {
        if (LowerAscii(d.attribute("Extension").value()) == extension) {
            found = true;
            break;
        }
    }
    if (!found) {
        pugi::xml_node d = types.append_child("Default");
        d.append_attribute("Extension").set_value(extension.c_str());
        d.append_attribute("ContentType").set_value(contentType.c_str());
    }
    StoreXmlPart(package, kContentTypesPart, doc);
    return true;
}

void EnsureDrawingElement(XlsxPackage& package, const std::string& relationshipId)
{
    pugi::xml_node worksheet = SheetDocument(package).child("worksheet");
    if (!worksheet)
        return;
    // The r:id attribute below needs this prefix bound on the worksheet, or the sheet would not be
    // well-formed for namespace-aware readers.
    if (!worksheet.attribute("xmlns:r"))
        worksheet.append_attribute("xmlns:r").set_value(kOfficeDocumentRelationshipsNamespace);
    GetOrInsertWorksheetChild(SheetDocument(package), "sheetData");
    pugi::xml_node drawing = GetOrInsertWorksheetChild(SheetDocument(package), "drawing");
    pugi::xml_attribute id = drawing.attribute("r:id");
    if (!id)
        id = drawing.append_attribute("r:id");
    id.set_value(relationshipId.c_str());
}

// Finds the sheet's drawing through its relationships or allots a new one, and returns its part
// name and relationship id. The drawing part itself may not exist yet; LoadOrCreateDrawingPart
// makes it afterwards. The relationships are stored only at the end, so an early failure leaves
// that part as it was.
bool EnsureSheetDrawing(XlsxPackage& package, std::string& drawingPart, std::string& relationshipId)
{
    const std::string relsName = RelationshipPartName(package.openPartName);
    pugi::xml_document rels;
    if (HasPackagePart(package, relsName)) {
        if (!ReadPackageXmlPart(package, relsName, rels))
            return false;
    } else {
        AddXmlDeclaration(rels);
        rels.append_child("Relationships")
            .append_attribute("xmlns")
            .set_value(kPackageRelationshipsNamespace);
    }
    pugi::xml_node root = rels.child("Relationships");
    if (!root) {
        package.error = QStringLiteral("invalid xlsx part: ") + Utf8ToWide(relsName);
        return false;
    }
    pugi::xml_node found;
    for (pugi::xml_node r = root.child("Relationship"); r && !found;) {
        // Taken before the body runs, because r may be removed from the tree there. The loop ends
        // at the first usable drawing.
        const pugi::xml_node next = r.next_sibling("Relationship");
        if (std::strcmp(r.attribute("Type").value(), kDrawingRelationshipType) == 0
            && std::strcmp(r.attribute("TargetMode").value(), "External") != 0) {
            const std::string target = r.attribute("Target").value();
            relationshipId = r.attribute("Id").value();
            if (target.empty() || relationshipId.empty()) {
                package.error =
                    QStringLiteral("invalid drawing relationship in xlsx part: ") + Utf8ToWide(relsName);
                return false;
            }
            // A leading slash makes the target relative to the package root, otherwise to the
            // sheet's folder: "../drawings/drawing1.xml" from xl/worksheets/ leads to
            // xl/drawings/drawing1.xml.
            const std::string path =
                target[0] == '/' ? target.substr(1) : PartFolder(package.openPartName) + target;
            const std::string part = NormalizePartPath(path);
            if (PartPathStaysInPackage(path) && part.rfind(TopFolder(package.openPartName), 0) == 0) {
                drawingPart = part;
                found = r;
            } else {
                // It names nothing of the workbook ("../../etc/passwd"); followed, it would
                // become a part of that name in the saved package.
                package.warnings.push_back(
                    QStringLiteral("drawing relationship outside the package dropped: ")
                    + Utf8ToWide(target));
                root.remove_child(r);
            }
        }
        r = next;
    }
    if (!found) {
        drawingPart = NextFreePartName(package, "xl/drawings/drawing", ".xml");
        if (drawingPart.empty()) {
            package.error = QStringLiteral("could not allocate new drawing part");
            return false;
        }
        // Replaces any id the loop left behind from a dropped relationship.
        relationshipId = NextRelationshipId(rels);
        pugi::xml_node r = root.append_child("Relationship");
        r.append_attribute("Id").set_value(relationshipId.c_str());
        r.append_attribute("Type").set_value(kDrawingRelationshipType);
        r.append_attribute("Target").set_value(RelativeTarget(package.openPartName, drawingPart).c_str());
    }
    EnsureDrawingElement(package, relationshipId);
    StoreXmlPart(package, relsName, rels);
    return true;
}

// A new document exists only in doc after this call, though its content type is already
// registered: the caller has to store it once the picture is added.
bool LoadOrCreateDrawingPart(XlsxPackage& package, const std::string& name, pugi::xml_document& doc)
{
    if (HasPackagePart(package, name)) {
        if (!ReadPackageXmlPart(package, name, doc))
            return false;
        // Compared without the prefix, since other programs may write the root element with a
        // different one.
        if (LocalName(DocumentElement(doc).name()) != "wsDr") {
            package.error = QStringLiteral("invalid xlsx drawing part: ") + Utf8ToWide(name);
            return false;
        }
        return true;
    }
    doc.reset();
    AddXmlDeclaration(doc);
    pugi::xml_node root = doc.append_child("xdr:wsDr");
    root.append_attribute("xmlns:a").set_value(kDrawingMlNamespace);
    root.append_attribute("xmlns:xdr").set_value(kSpreadsheetDrawingNamespace);
    root.append_attribute("xmlns:r").set_value(kOfficeDocumentRelationshipsNamespace);
    return EnsureContentTypeOverride(package, "/" + name, kDrawingContentType);
}

// As with the drawing, a new document is not stored here, so the caller stores it after adding its
// relationship.
bool LoadOrCreateRelationshipsPart(XlsxPackage& package, const std::string& name, pugi::xml_document& doc)
{
    if (HasPackagePart(package, name)) {
        if (!ReadPackageXmlPart(package, name, doc))
            return false;
        if (!doc.child("Relationships")) {
            package.error = QStringLiteral("invalid xlsx part: ") + Utf8ToWide(name);
            return false;
        }
        return true;
    }
    doc.reset();
    AddXmlDeclaration(doc);
    doc.append_child("Relationships").append_attribute("xmlns").set_value(kPackageRelationshipsNamespace);
    return true;
}

// Adds one picture at the end of the drawing, so it lies above the earlier ones. Row and column
// count from 0, the extents are in EMU, and the relationship id must belong to the drawing's own
// relationships part. Without a root element nothing is added.
void AppendPictureAnchor(pugi::xml_document& drawing, const std::string& imageRelationshipId,
                         std::int32_t row, std::int32_t column, std::int64_t widthEmu, std::int64_t heightEmu)
{
    pugi::xml_node root = DocumentElement(drawing);
    if (!root)
        return;
    // Drawings written elsewhere may bind the namespaces to other prefixes or none.
    const std::string x = Prefix(root.name());
    if (!x.empty() && !root.attribute(("xmlns:" + x.substr(0, x.size() - 1)).c_str()))
        root.append_attribute(("xmlns:" + x.substr(0, x.size() - 1)).c_str())
            .set_value(kSpreadsheetDrawingNamespace);
    if (!root.attribute("xmlns:a"))
        root.append_attribute("xmlns:a").set_value(kDrawingMlNamespace);
    if (!root.attribute("xmlns:r"))
        root.append_attribute("xmlns:r").set_value(kOfficeDocumentRelationshipsNamespace);
    const std::int64_t id = NextPictureId(root);
    // For elements of the spreadsheet drawing namespace, named with the root's own prefix; the
    // "a:" elements are appended directly.
    auto element = [&x](pugi::xml_node parent, const char* name) {
        return parent.append_child((x + name).c_str());
    };
    auto text = [&](pugi::xml_node parent, const char* name, long long value) {
        element(parent, name).text().set(value);
    };

    // The order of the children, from, ext, pic and clientData, is fixed by the schema, so new
    // elements can't simply be appended at the end.
    pugi::xml_node anchor = element(root, "oneCellAnchor");
    pugi::xml_node from = element(anchor, "from");
    text(from, "col", column);
    text(from, "colOff", 0);
    text(from, "row", row);
    text(from, "rowOff", 0);
    pugi::xml_node ext = element(anchor, "ext");
    ext.append_attribute("cx").set_value(static_cast<long long>(widthEmu));
    ext.append_attribute("cy").set_value(static_cast<long long>(heightEmu));

    pugi::xml_node pic = element(anchor, "pic");
    pugi::xml_node nv = element(pic, "nvPicPr");
    pugi::xml_node cNvPr = element(nv, "cNvPr");
    cNvPr.append_attribute("id").set_value(static_cast<long long>(id));
    // Ids start at 2, so the first picture in an empty drawing is called "Picture 1".
    cNvPr.append_attribute("name").set_value(("Picture " + std::to_string(id - 1)).c_str());
    element(nv, "cNvPicPr").append_child("a:picLocks").append_attribute("noChangeAspect").set_value("true");

    pugi::xml_node fill = element(pic, "blipFill");
    fill.append_child("a:blip").append_attribute("r:embed").set_value(imageRelationshipId.c_str());
    fill.append_child("a:srcRect");
    fill.append_child("a:stretch").append_child("a:fillRect");

    pugi::xml_node spPr = element(pic, "spPr");
    pugi::xml_node xfrm = spPr.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x").set_value(0);
    off.append_attribute("y").set_value(0);
    pugi::xml_node aext = xfrm.append_child("a:ext");
    // The same extent as on the anchor; the two should change together.
    aext.append_attribute("cx").set_value(static_cast<long long>(widthEmu));
    aext.append_attribute("cy").set_value(static_cast<long long>(heightEmu));
    pugi::xml_node geom = spPr.append_child("a:prstGeom");
    geom.append_attribute("prst").set_value("rect");
    geom.append_child("a:avLst");

    element(anchor, "clientData");
}

// Takes over the bytes and makes all the parts a picture needs. A negative row or column adds
// nothing and still counts as success. The label is used only in error messages.
bool AddSheetImageData(XlsxPackage& package, std::int32_t row, std::int32_t column,
                       std::vector<unsigned char> bytes, const QString& extension, const QString& label,
                       double scale)
{
    if (row < 0 || column < 0)
        return true;
    if (bytes.empty()) {
        package.error = QStringLiteral("empty image file: ") + label;
        return false;
    }
    QString extText = extension;
    if (extText.startsWith(QLatin1Char('.')))
        extText.remove(0, 1);
    const std::string ext = LowerAscii(WideToUtf8(extText));
    if (ext.empty()) {
        package.error = QStringLiteral("image file has no extension: ") + label;
        return false;
    }
    // The extension becomes a part name and a content type: only formats spreadsheets show.
    if (!IsKnownImageExtension(ext)) {
        package.error = QStringLiteral("unsupported image file extension: ") + label;
        return false;
    }
    const std::string media = NextFreePartName(package, "xl/media/image", "." + ext);
    if (media.empty()) {
        package.error = QStringLiteral("could not allocate new media part");
        return false;
    }
    // The vector is moved into the package, so from here on the image must be read through kept
    // and not through bytes. The deflating started below works on this stored copy.
    const std::vector<unsigned char>& kept = package.binaryOverrides[media] = std::move(bytes);
    // Deflated while the sheets are written; nothing changes the part before the save.
    if (std::future<XlsxDeflated> ahead =
            DeflateXlsxEntryAhead(XlsxBytesView(kept), kXlsxDeflateLevel, XlsxDeflateSplit::InPieces);
        ahead.valid())
        package.deflatedAhead[FoldXlsxPartName(media)] = std::move(ahead);
    if (!EnsureContentTypeDefault(package, ext, ImageContentType(ext)))
        return false;

    std::string drawingPart, drawingRelId;
    if (!EnsureSheetDrawing(package, drawingPart, drawingRelId))
        return false;
    pugi::xml_document drawing;
    if (!LoadOrCreateDrawingPart(package, drawingPart, drawing))
        return false;
    const std::string drawingRels = RelationshipPartName(drawingPart);
    pugi::xml_document rels;
    if (!LoadOrCreateRelationshipsPart(package, drawingRels, rels))
        return false;
    // Chosen from the drawing's relationships, which are separate from the sheet's;
    // AppendPictureAnchor refers to the image by this id.
    const std::string imageRelId = NextRelationshipId(rels);
    pugi::xml_node rel = rels.child("Relationships").append_child("Relationship");
    rel.append_attribute("Id").set_value(imageRelId.c_str());
    rel.append_attribute("Type").set_value(kImageRelationshipType);
    rel.append_attribute("Target").set_value(RelativeTarget(drawingPart, media).c_str());
    StoreXmlPart(package, drawingRels, rels);

    // As wide as the columns the scale spans; as tall as the image's aspect ratio makes it, so
    // a round shape stays round.
    if (!std::isfinite(scale))
        scale = 0.35;
    // Non-finite values were replaced above because clamp does not catch NaN. The bounds give 1 to
    // 80 columns; a scale of 0.35 gives 7, which is 448 pixels at 64 each.
    scale = std::clamp(scale, 0.05, 4.0);
    const auto columns = static_cast<std::int32_t>(std::max<long long>(1, RoundHalfAway(20.0 * scale)));
    pugi::xml_node worksheet = SheetDocument(package).child("worksheet");
    double widthPx = ColumnsPixelWidth(worksheet, column, columns);
    // Columns that are all hidden add up to zero; 64 pixels each then stand in, so the picture
    // still has a size.
    if (!(widthPx > 0.0))
        widthPx = columns * 64.0;
    double heightPx = 0.0;
    double imageW = 0.0, imageH = 0.0;
    if (ReadImagePixelSize(kept, ext, imageW, imageH)) {
        // At 448 pixels wide, an 800 by 600 image becomes 336 pixels tall.
        heightPx = widthPx * imageH / imageW;
    } else {
        // Without a readable size there is no ratio to keep, so the height is a number of default
        // rows: a scale of 0.35 gives 43.75, rounded to 44.
        const auto rows = std::max<long long>(1, RoundHalfAway(125.0 * scale));
        heightPx = static_cast<double>(rows) * DefaultRowPixels(worksheet);
    }
    double widthEmuExact = widthPx * kEmuPerPixel;
    double heightEmuExact = heightPx * kEmuPerPixel;
    if (!std::isfinite(widthEmuExact) || !std::isfinite(heightEmuExact)) {
        widthEmuExact = heightEmuExact = 1.0;
    } else if (const double larger = std::max(widthEmuExact, heightEmuExact); larger > kMaxExtentEmu) {
        // An image of extreme proportions is shrunk as a whole so the file stays valid.
        widthEmuExact *= kMaxExtentEmu / larger;
        heightEmuExact *= kMaxExtentEmu / larger;
    }
    // Rounding or shrinking can bring the shorter side to zero, so each side keeps at least one
    // EMU.
    const auto widthEmu = std::max<std::int64_t>(1, RoundHalfAway(widthEmuExact));
    const auto heightEmu = std::max<std::int64_t>(1, RoundHalfAway(heightEmuExact));
    AppendPictureAnchor(drawing, imageRelId, row, column, widthEmu, heightEmu);
    // The anchor exists only in the local document until this store, so it must follow the append.
    StoreXmlPart(package, drawingPart, drawing);
    return true;
}

bool AddSheetImage(XlsxPackage& package, std::int32_t row, std::int32_t column, const QString& path,
                   double scale)
{
    // Checked here as well as in AddSheetImageData, so that a negative cell succeeds without the
    // file being opened.
    if (row < 0 || column < 0)
        return true;
    std::vector<unsigned char> bytes;
    switch (ReadImageFile(path, bytes)) {
    case ReadResult::CannotOpen:
        package.error = QStringLiteral("cannot open image file: ") + path;
        return false;
    case ReadResult::Empty: package.error = QStringLiteral("empty image file: ") + path; return false;
    case ReadResult::ShortRead:
        package.error = QStringLiteral("failed to read image file: ") + path;
        return false;
    case ReadResult::Ok: break;
    }
    return AddSheetImageData(package, row, column, std::move(bytes), FileExtensionWithoutDot(path), path,
                             scale);
}
