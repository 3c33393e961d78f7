#pragma once
// Changes to a masterdata workbook made from outside, as another program (or a plant's own hand)
// would make them, for tests that need a workbook the sample does not hold.

#include "workbooks/ProductSheet.h"
#include "xlsx/XlsxWorkbook.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

// Puts a text into one cell of a product row (the column the sheet's map names), as another
// program would.
inline void SetProductTextOutside(const QString& path, std::int32_t sheetRow,
                                  std::int32_t ProductColumnMap::*column, const QString& text)
{
    XlsxWorkbook book;
    ASSERT_TRUE(book.Open(path));
    XlsxWorksheet& sheet = *book.Sheet(0);
    const ProductColumnMap map = MapProductColumns(sheet);
    ASSERT_GE(map.*column, 0);
    ASSERT_TRUE(sheet.SetCellText(sheetRow - 1, map.*column, text));
    ASSERT_TRUE(book.Save(path));
}

// Renames a product row's mold in the workbook.
inline void RenameRowOutside(const QString& path, std::int32_t sheetRow, const QString& name)
{
    SetProductTextOutside(path, sheetRow, &ProductColumnMap::Name, name);
}

// The Kayak's size cell (row 9, I9) with a mark the import does not read as a size: a write of new
// sizes would lose it, so the write-back leaves the cell as it stands.
inline void MarkKayakSizeCell(const QString& workbook)
{
    SetProductTextOutside(workbook, 9, &ProductColumnMap::SizeCm, QStringLiteral("K2 270*65*40"));
}
