/*
 * Holds the state of one workbook being saved and serves its parts by name. A read runs a made
 * part into a text override, then looks among the overrides, then refuses a removed name, and last
 * goes to the source archive. Changes return through SetTextOverride, so the next read sees them.
 * Names are folded for each comparison, while the override maps keep the spelling they were given.
 * Functions that return false leave the reason in package.error.
 */
#include "xlsx/XlsxPackage.h"

#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"

#include <cstring>

namespace {

// The XML library writes a carriage return in text as it is, and every reader turns a raw
// CR LF into LF: written as a character reference it reads back as CR. Attribute values come
// here escaped already, and no other kind of node the parser keeps holds a raw CR.
struct StringWriter : pugi::xml_writer {
    std::string out;
    // pugixml hands the text over in chunks. Each can be scanned alone, because the character
    // looked for is a single byte: "a\r\nb" becomes "a&#13;\nb" wherever the chunks are cut.
    void write(const void* data, size_t size) override
    {
        const char* p = static_cast<const char*>(data);
        const char* end = p + size;
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
            if (!cr) {
                out.append(p, static_cast<size_t>(end - p));
                break;
            }
            out.append(p, static_cast<size_t>(cr - p));
            out.append("&#13;");
            p = cr + 1;
        }
    }
};

// Deeper documents are written without indentation, which would grow with every level.
constexpr int kIndentedDepth = 32;

}  // namespace

// The reader object is made here, before any file is opened, because the functions below
// dereference it without asking.
XlsxPackage::XlsxPackage() : reader(NewXlsxZipReader()) {}
XlsxPackage::~XlsxPackage() = default;

void NewXlsxPackage(XlsxPackageOwner& owner)
{
    owner = std::make_unique<XlsxPackage>();
}

bool LoadXlsxPackage(XlsxPackageOwner& owner, const QString& path)
{
    auto fresh = std::make_unique<XlsxPackage>();
    // The old package is destroyed here, before the path is opened, so a failed load has nothing
    // of it to fall back on.
    owner = std::move(fresh);
    return LoadPackage(*owner, path);
}

// Resets only the path and the sheet list. Overrides, removed names and the open worksheet stay as
// they are, so the package should be a new one, as in LoadXlsxPackage.
bool LoadPackage(XlsxPackage& package, const QString& path)
{
    package.sourcePath = path;
    package.sheets.clear();
    if (!OpenXlsxZipReader(*package.reader, path, package.error))
        return false;
    return ParseWorkbookSheets(*package.reader, package.sheets, package.error);
}

void DeleteXlsxPackage(XlsxPackageOwner& owner)
{
    owner.reset();
}

std::int32_t XlsxPackageSheetCount(const XlsxPackageOwner& owner)
{
    return owner ? static_cast<std::int32_t>(owner->sheets.size()) : 0;
}

QString XlsxPackageSheetName(const XlsxPackageOwner& owner, std::int32_t index)
{
    if (!owner || index < 0 || index >= XlsxPackageSheetCount(owner))
        return QString();
    return owner->sheets[static_cast<size_t>(index)].name;
}

QString XlsxPackageLastError(const XlsxPackageOwner& owner)
{
    return owner ? owner->error : QString();
}

// Keys are stored unfolded, so the search folds each in turn. The pointer leads into the map:
// setting the same part again changes the string behind it, and removing the part ends it.
const std::string* FindTextOverride(const XlsxPackage& package, const std::string& partName)
{
    const std::string folded = FoldXlsxPartName(partName);
    for (const auto& [key, text] : package.textOverrides) {
        if (FoldXlsxPartName(key) == folded)
            return &text;
    }
    return nullptr;
}

bool MakePartText(XlsxPackage& package, const std::string& partName)
{
    const auto it = package.madeParts.find(FoldXlsxPartName(partName));
    if (it == package.madeParts.end())
        return true;
    // Moved out before the erase, because name, size and open are still needed once the entry is
    // gone.
    const XlsxMadePart made = std::move(it->second);
    package.madeParts.erase(it);
    std::string text;
    std::unique_ptr<XlsxEntryProducer> producer = made.open ? made.open() : nullptr;
    bool ok = producer != nullptr;
    if (ok) {
        text.resize(static_cast<size_t>(made.size));
        size_t used = 0;
        char past = 0;  // a byte more than measured is a failure too
        // The buffer holds exactly made.size bytes, and once it is full one more byte is asked for
        // to prove that the producer ends there. With a size of 5 and reads of 3 and 2, the third
        // Read goes to `past` and must return 0. A short text returns 0 before the buffer is full,
        // a long one returns 1 after it, and both fail, as a negative result does.
        for (;;) {
            const bool full = used == text.size();
            const std::int64_t n =
                full ? producer->Read(&past, 1) : producer->Read(text.data() + used, text.size() - used);
            if (n <= 0 || full) {
                ok = n == 0 && full;
                break;
            }
            used += static_cast<size_t>(n);
        }
    }
    if (!ok) {
        package.error = QStringLiteral("failed to write xlsx part: ") + Utf8ToWide(made.name);
        return false;
    }
    SetTextOverride(package, made.name, std::move(text));
    return true;
}

// A made part of that name is forgotten first: the archive writer asks for made parts before text
// overrides and would write the older content.
void SetTextOverride(XlsxPackage& package, const std::string& partName, std::string text)
{
    const std::string folded = FoldXlsxPartName(partName);
    package.madeParts.erase(folded);
    // An existing entry keeps its key and only its text changes. A second key that folds alike
    // would make the save fail as a duplicate.
    for (auto& [key, stored] : package.textOverrides) {
        if (FoldXlsxPartName(key) == folded) {
            stored = std::move(text);
            return;
        }
    }
    package.textOverrides.emplace(partName, std::move(text));
}

bool ReadPackageXmlPart(XlsxPackage& package, const std::string& partName, pugi::xml_document& doc)
{
    if (!MakePartText(package, partName))
        return false;
    if (const std::string* text = FindTextOverride(package, partName)) {
        if (!ParseXlsxXmlText(*text, doc)) {
            package.error = QStringLiteral("failed to parse xlsx XML part: ") + Utf8ToWide(partName);
            return false;
        }
        return true;
    }
    // Asked after the overrides, because SetTextOverride leaves the name in removedParts: a part
    // removed and then added again is read from its new text.
    if (package.removedParts.count(FoldXlsxPartName(partName))) {
        package.error = QStringLiteral("missing xlsx part: ") + Utf8ToWide(partName);
        return false;
    }
    return ParseXlsxXmlPart(*package.reader, partName, doc, package.error);
}

bool ReadPackageXmlPartForPatch(XlsxPackage& package, const std::string& partName,
                                XlsxXmlVocabulary vocabulary, pugi::xml_document& doc)
{
    if (!ReadPackageXmlPart(package, partName, doc))
        return false;
    if (!DropXlsxNamespacePrefix(doc, vocabulary)) {
        package.error = QStringLiteral("unsupported namespaces in xlsx part: ") + Utf8ToWide(partName);
        return false;
    }
    return true;
}

void StoreXmlPart(XlsxPackage& package, const std::string& partName, const pugi::xml_document& doc)
{
    SetTextOverride(package, partName, SerializeXmlDocument(doc));
}

void RemovePackagePart(XlsxPackage& package, const std::string& partName)
{
    const std::string folded = FoldXlsxPartName(partName);
    package.removedParts.insert(folded);
    package.madeParts.erase(folded);
    package.deflatedAhead.erase(folded);  // waits for its thread, which reads the data erased below
    // erase returns the following element, which keeps the iterator valid. The loop runs to the
    // end instead of stopping at the first match, so each spelling of the name goes.
    for (auto it = package.textOverrides.begin(); it != package.textOverrides.end();) {
        it = FoldXlsxPartName(it->first) == folded ? package.textOverrides.erase(it) : std::next(it);
    }
    for (auto it = package.binaryOverrides.begin(); it != package.binaryOverrides.end();) {
        it = FoldXlsxPartName(it->first) == folded ? package.binaryOverrides.erase(it) : std::next(it);
    }
}

bool HasPackagePart(const XlsxPackage& package, const std::string& partName)
{
    if (FindTextOverride(package, partName))
        return true;
    const std::string folded = FoldXlsxPartName(partName);
    for (const auto& entry : package.binaryOverrides) {
        if (FoldXlsxPartName(entry.first) == folded)
            return true;
    }
    // The reader still lists a removed part, so without this check it would count as present.
    if (package.removedParts.count(folded))
        return false;
    return HasXlsxPart(*package.reader, partName);
}

// Nothing is reserved: until a part is stored under the returned name, a second call returns the
// same one. With numbers 1 and 2 taken, the result ends in 3 plus the suffix.
std::string NextFreePartName(const XlsxPackage& package, const std::string& prefix, const std::string& suffix)
{
    for (int i = 1; i <= 99999; ++i) {
        std::string name = prefix + std::to_string(i) + suffix;
        if (!HasPackagePart(package, name))
            return name;
    }
    return std::string();
}

bool EnsureContentTypeOverride(XlsxPackage& package, const std::string& partName,
                               const std::string& contentType)
{
    static const std::string kTypesPart = "[Content_Types].xml";
    // Part names carry a leading "/" here, so "/" alone is an empty name too.
    if (partName.empty() || partName == "/") {
        package.error = QStringLiteral("empty xlsx part name");
        return false;
    }
    pugi::xml_document doc;
    if (!ReadPackageXmlPart(package, kTypesPart, doc))
        return false;
    pugi::xml_node types = doc.child("Types");
    if (!types) {
        // Without the root the part would get no content type at all.
        package.error = QStringLiteral("failed to parse xlsx XML part: ") + Utf8ToWide(kTypesPart);
        return false;
    }
    const std::string folded = FoldXlsxPartName(partName);
    bool found = false;
    for (pugi::xml_node o = types.child("Override"); o; o = o.next_sibling("Override")) {
        if (FoldXlsxPartName(o.attribute("PartName").value()) == folded) {
            found = true;
            break;
        }
    }
    // An entry already there keeps its own ContentType, even when it differs from the one passed
    // in.
    if (!found) {
        pugi::xml_node o = types.append_child("Override");
        o.append_attribute("PartName").set_value(partName.c_str());
        o.append_attribute("ContentType").set_value(contentType.c_str());
    }
    StoreXmlPart(package, kTypesPart, doc);
    return true;
}

std::string SerializeXmlDocument(const pugi::xml_document& doc, XlsxXmlLayout layout,
                                 std::size_t expectedBytes)
{
    StringWriter writer;
    writer.out.reserve(expectedBytes);
    const unsigned int format = layout == XlsxXmlLayout::Indented && XlsxXmlDepthWithin(doc, kIndentedDepth)
                                    ? pugi::format_indent
                                    : pugi::format_raw;
    // pugixml writes a plain version declaration by itself when the document has none;
    // AddXmlDeclaration provides the one that names the encoding.
    doc.save(writer, "  ", format, pugi::encoding_utf8);
    // A member of a local object is not moved on return by itself; without std::move the whole
    // text would be copied.
    return std::move(writer.out);
}

void AddXmlDeclaration(pugi::xml_document& doc)
{
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration)
            return;
    }
    // Prepended, since XML allows the declaration only at the very start.
    pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
}
