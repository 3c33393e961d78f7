/*
 * Derives new cell formats by appending to the styles part of a package. Each derivation that adds
 * a format parses the part into a local document, appends one xf to cellXfs, refreshes the count
 * attribute and stores the part again; the number of xf elements before the append is the new
 * index. Existing entries are neither changed nor moved, so indexes already written in cells keep
 * their meaning. The two border-removing derivations remember their answer per source format in
 * caches on the package, while the other two add an entry on every successful call.
 */
#include "xlsx/XlsxStyles.h"

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetXml.h"

#include <QString>

#include <string>

namespace {

const std::string kStylesPart = "xl/styles.xml";

// Null means that no attribute is to be written. The two code tables differ at 0: it is no
// horizontal alignment here but "top" in VerticalName.
const char* HorizontalName(std::int32_t code)
{
    switch (code) {
    case 1: return "left";
    case 2: return "center";
    case 3: return "right";
    default: return nullptr;
    }
}

const char* VerticalName(std::int32_t code)
{
    switch (code) {
    case 0: return "top";
    case 1: return "center";
    case 2: return "bottom";
    default: return nullptr;
    }
}

// Reuses an attribute that is already there, because appending a second one of the same name would
// make the element malformed XML.
void SetTextAttribute(pugi::xml_node element, const char* name, const char* value)
{
    pugi::xml_attribute a = element.attribute(name);
    if (!a)
        a = element.append_attribute(name);
    a.set_value(value);
}

// Returns the failure value so that a caller can set the error and leave in one statement;
// ReadCellXf ignores it and signals with its empty node instead.
std::int32_t StyleIndexOutOfRange(XlsxPackage& package, std::int32_t format)
{
    package.error = QStringLiteral("cell style index out of range: ") + QString::number(format);
    return kXlsxStyleFailure;
}

// The styles part read into `doc` and its cell format `format`; an empty node (and the
// package's error set) when the part, its cellXfs or that format is missing.
pugi::xml_node ReadCellXf(XlsxPackage& package, std::int32_t format, pugi::xml_document& doc)
{
    if (!ReadPackageXmlPart(package, kStylesPart, doc))
        return {};
    const pugi::xml_node cellXfs = doc.child("styleSheet").child("cellXfs");
    if (!cellXfs) {
        package.error = QStringLiteral("styles.xml missing cellXfs");
        return {};
    }
    const pugi::xml_node xf = NthChildElement(cellXfs, "xf", format);
    if (!xf)
        StyleIndexOutOfRange(package, format);
    // The node points into `doc`, so the caller's document has to outlive every use of it.
    return xf;
}

}  // namespace

std::int32_t BorderlessCellStyle(XlsxPackage& package, std::int32_t format)
{
    if (auto it = package.borderlessCache.find(format); it != package.borderlessCache.end())
        return it->second;
    pugi::xml_document doc;
    const pugi::xml_node xf = ReadCellXf(package, format, doc);
    if (!xf)
        return kXlsxStyleFailure;
    pugi::xml_node cellXfs = xf.parent();
    // A missing borderId reads as 0, and 0 is taken as no border. Nothing was changed in the
    // document, so the part is not stored again.
    if (xf.attribute("borderId").as_int(0) == 0) {
        package.borderlessCache[format] = format;
        return format;
    }
    // Count before appending: with 5 formats, indexes 0 to 4, the copy lands at index 5. Counting
    // afterwards would give an index one past it.
    const std::int32_t n = CountChildElements(cellXfs, "xf");
    pugi::xml_node copy = cellXfs.append_copy(xf);
    SetIntAttribute(copy, "borderId", 0);
    // The copy carries over everything else from the source, alignment and number format included;
    // only its border reference and the flag that goes with it are dropped.
    copy.remove_attribute("applyBorder");
    UpdateCountAttribute(cellXfs, "xf");
    StoreXmlPart(package, kStylesPart, doc);
    package.borderlessCache[format] = n;
    return n;
}

// Works on two levels: the border entry is copied and loses its right edge, then the format is
// copied and pointed at that new border. Changing the border in place would strip the edge from
// every other format that shares it.
std::int32_t CellStyleWithoutRightBorder(XlsxPackage& package, std::int32_t format)
{
    if (auto it = package.rightEdgeCache.find(format); it != package.rightEdgeCache.end())
        return it->second;
    pugi::xml_document doc;
    if (!ReadPackageXmlPart(package, kStylesPart, doc))
        return kXlsxStyleFailure;
    pugi::xml_node sheet = doc.child("styleSheet");
    pugi::xml_node borders = sheet.child("borders");
    pugi::xml_node cellXfs = sheet.child("cellXfs");
    if (!borders || !cellXfs) {
        package.error = QStringLiteral("styles.xml missing borders/cellXfs");
        return kXlsxStyleFailure;
    }
    pugi::xml_node xf = NthChildElement(cellXfs, "xf", format);
    if (!xf)
        return StyleIndexOutOfRange(package, format);
    const std::int32_t b = xf.attribute("borderId").as_int(0);
    if (b == 0) {
        package.rightEdgeCache[format] = format;
        return format;
    }
    pugi::xml_node border = NthChildElement(borders, "border", b);
    if (!border) {
        package.error = QStringLiteral("cell border index out of range: ") + QString::number(b);
        return kXlsxStyleFailure;
    }
    pugi::xml_node right = border.child("right");
    // A right element without a style attribute draws nothing, so the format serves as it is. The
    // answer is cached too, which saves parsing the part again for the next cell of this format.
    if (!right || !right.attribute("style")) {
        package.rightEdgeCache[format] = format;
        return format;
    }
    const std::int32_t nb = CountChildElements(borders, "border");
    pugi::xml_node borderCopy = borders.append_copy(border);
    pugi::xml_node copiedRight = borderCopy.child("right");
    // Empties the element but leaves it in place, so the border keeps its child order. Taking the
    // first item until none is left avoids stepping on from a node or attribute that was just
    // removed.
    while (copiedRight.first_attribute())
        copiedRight.remove_attribute(copiedRight.first_attribute());
    while (copiedRight.first_child())
        copiedRight.remove_child(copiedRight.first_child());
    UpdateCountAttribute(borders, "border");

    const std::int32_t n = CountChildElements(cellXfs, "xf");
    pugi::xml_node copy = cellXfs.append_copy(xf);
    // With 3 borders and 10 formats beforehand, the new border is 3 and the new format is 10 with
    // borderId 3. The border has to be counted before its copy is appended, or this reference
    // would be off by one.
    SetIntAttribute(copy, "borderId", nb);
    SetIntAttribute(copy, "applyBorder", 1);
    UpdateCountAttribute(cellXfs, "xf");
    StoreXmlPart(package, kStylesPart, doc);
    package.rightEdgeCache[format] = n;
    return n;
}

void StripCellRightBorder(XlsxPackage& package, std::int32_t row, std::int32_t column)
{
    pugi::xml_node cell = FindCellNode(package, row, column);
    if (!cell)
        return;
    pugi::xml_attribute s = cell.attribute("s");
    if (!s)
        return;
    const std::int32_t variant = CellStyleWithoutRightBorder(package, s.as_int(0));
    // On failure the cell keeps its current format, so the failure value never ends up in the s
    // attribute.
    if (variant == kXlsxStyleFailure)
        return;
    s.set_value(variant);
}

// There is no cache here, so each successful call makes cellXfs longer; a caller aligning many
// cells alike should keep the returned index.
std::int32_t AlignedCellStyle(XlsxPackage& package, std::int32_t format, std::int32_t horizontal,
                              std::int32_t vertical)
{
    pugi::xml_document doc;
    const pugi::xml_node xf = ReadCellXf(package, format, doc);
    if (!xf)
        return kXlsxStyleFailure;
    pugi::xml_node cellXfs = xf.parent();
    const std::int32_t n = CountChildElements(cellXfs, "xf");
    pugi::xml_node copy = cellXfs.append_copy(xf);
    SetIntAttribute(copy, "applyAlignment", 1);
    // An alignment copied from the source is reused, so its other settings, such as wrapping,
    // survive and only the attributes with a known code are overwritten.
    pugi::xml_node alignment = copy.child("alignment");
    if (!alignment)
        alignment = copy.append_child("alignment");
    if (const char* h = HorizontalName(horizontal))
        SetTextAttribute(alignment, "horizontal", h);
    if (const char* v = VerticalName(vertical))
        SetTextAttribute(alignment, "vertical", v);
    UpdateCountAttribute(cellXfs, "xf");
    StoreXmlPart(package, kStylesPart, doc);
    return n;
}

std::int32_t AppendCellStyle(XlsxPackage& package, std::int32_t numberFormatId, std::int32_t horizontal,
                             std::int32_t vertical, bool border, std::int32_t fontSize)
{
    pugi::xml_document doc;
    if (!ReadPackageXmlPart(package, kStylesPart, doc))
        return kXlsxStyleFailure;
    pugi::xml_node sheet = doc.child("styleSheet");
    pugi::xml_node fonts = sheet.child("fonts");
    pugi::xml_node borders = sheet.child("borders");
    pugi::xml_node cellXfs = sheet.child("cellXfs");
    // Fills and cellStyleXfs are not changed, but the new format refers to entry 0 of each, so
    // they have to exist.
    if (!fonts || !sheet.child("fills") || !borders || !sheet.child("cellStyleXfs") || !cellXfs) {
        package.error = QStringLiteral("styles.xml missing required style collections");
        return kXlsxStyleFailure;
    }
    std::int32_t fontId = 0;
    if (fontSize > 0) {
        // The index of the font about to be appended: with 2 fonts it is 2. When no size is given,
        // fontId stays 0 and the format shares the first font.
        fontId = CountChildElements(fonts, "font");
        pugi::xml_node font = fonts.append_child("font");
        font.append_child("sz").append_attribute("val").set_value(fontSize);
        font.append_child("name").append_attribute("val").set_value("Calibri");
        UpdateCountAttribute(fonts, "font");
    }
    std::int32_t borderId = 0;
    if (border) {
        borderId = CountChildElements(borders, "border");
        pugi::xml_node b = borders.append_child("border");
        // The file format expects the edges in this order, with diagonal last.
        for (const char* edge : {"left", "right", "top", "bottom"}) {
            pugi::xml_node e = b.append_child(edge);
            e.append_attribute("style").set_value("thin");
            e.append_child("color").append_attribute("auto").set_value("1");
        }
        b.append_child("diagonal");
        UpdateCountAttribute(borders, "border");
    }
    const std::int32_t n = CountChildElements(cellXfs, "xf");
    pugi::xml_node xf = cellXfs.append_child("xf");
    xf.append_attribute("numFmtId").set_value(numberFormatId);
    xf.append_attribute("fontId").set_value(fontId);
    xf.append_attribute("fillId").set_value(0);
    xf.append_attribute("borderId").set_value(borderId);
    xf.append_attribute("xfId").set_value(0);
    if (numberFormatId != 0)
        xf.append_attribute("applyNumberFormat").set_value("1");
    if (fontSize > 0)
        xf.append_attribute("applyFont").set_value("1");
    if (border)
        xf.append_attribute("applyBorder").set_value("1");
    const char* h = HorizontalName(horizontal);
    const char* v = VerticalName(vertical);
    // The element is written only when at least one code is known: horizontal 0 with vertical 1
    // gives just vertical="center", and horizontal 0 with vertical -1 gives no alignment at all.
    if (h || v) {
        xf.append_attribute("applyAlignment").set_value("1");
        pugi::xml_node alignment = xf.append_child("alignment");
        if (h)
            alignment.append_attribute("horizontal").set_value(h);
        if (v)
            alignment.append_attribute("vertical").set_value(v);
    }
    UpdateCountAttribute(cellXfs, "xf");
    StoreXmlPart(package, kStylesPart, doc);
    return n;
}
