#pragma once
// Pictures on the open worksheet: the image stored as a media part, the sheet's drawing part
// (made on the first picture, reused after), the relationships and content types between
// them, and an anchor that places the picture at a cell with the image's own aspect ratio.

#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct XlsxPackage;

inline constexpr const char* kDrawingContentType =
    "application/vnd.openxmlformats-officedocument.drawing+xml";
inline constexpr const char* kDrawingRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr const char* kImageRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* kSpreadsheetDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr const char* kDrawingMlNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";

// EMU per pixel at 96 dpi.
inline constexpr std::int64_t kEmuPerPixel = 9525;

// The picture file at `path` on the open worksheet, its top-left corner at (row, column). The
// picture is as wide as the max(1, round(20 x scale)) columns from `column` and as tall as the
// image's aspect ratio makes it. Errors: "cannot open image file: ",
// "empty image file: ", "failed to read image file: ", "image file has no extension: ",
// "unsupported image file extension: ", each followed by the path; the part loader's messages.
bool AddSheetImage(XlsxPackage& package, std::int32_t row, std::int32_t column, const QString& path,
                   double scale);
// The same for image bytes already in memory, which the package takes over; `extension` (with or
// without its dot) names the format and `label` stands for the path in messages.
bool AddSheetImageData(XlsxPackage& package, std::int32_t row, std::int32_t column,
                       std::vector<unsigned char> bytes, const QString& extension, const QString& label,
                       double scale);

// The extension of the path's file name without its dot; empty when there is none.
QString FileExtensionWithoutDot(const QString& path);
// png, jpg, jpeg, gif, bmp and emf (lower case).
bool IsKnownImageExtension(const std::string& extension);
std::string ImageContentType(const std::string& extension);
// Pixel size from the file header (PNG, JPEG, GIF, BMP; EMF from its frame); false when the
// header cannot be read.
bool ReadImagePixelSize(const std::vector<unsigned char>& bytes, const std::string& extension, double& width,
                        double& height);

bool EnsureContentTypeDefault(XlsxPackage& package, const std::string& extension,
                              const std::string& contentType);
// The open worksheet's drawing part and the id of its relationship, made when missing.
bool EnsureSheetDrawing(XlsxPackage& package, std::string& drawingPart, std::string& relationshipId);
bool LoadOrCreateDrawingPart(XlsxPackage& package, const std::string& name, pugi::xml_document& doc);
bool LoadOrCreateRelationshipsPart(XlsxPackage& package, const std::string& name, pugi::xml_document& doc);
// Appends a one-cell anchor at (row, column) with the picture's extent in EMU.
void AppendPictureAnchor(pugi::xml_document& drawing, const std::string& imageRelationshipId,
                         std::int32_t row, std::int32_t column, std::int64_t widthEmu,
                         std::int64_t heightEmu);
void EnsureDrawingElement(XlsxPackage& package, const std::string& relationshipId);
