#pragma once
// Changes to a masterdata workbook made from outside, as another program (or a plant's own hand)
// would make them, for tests that need a workbook the sample does not hold.

#include "workbooks/ProductSheet.h"
#include "xlsx/XlsxWorkbook.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

// Puts a size text into a product row's size cell, as another program would.
inline void SetSizeTextOutside(const QString& path, std::int32_t sheetRow, const QString& text)
{
    XlsxWorkbook book;
    ASSERT_TRUE(book.Open(path));
    XlsxWorksheet& sheet = *book.Sheet(0);
    const ProductColumnMap map = MapProductColumns(sheet);
    ASSERT_GE(map.SizeCm, 0);
    ASSERT_TRUE(sheet.SetCellText(sheetRow - 1, map.SizeCm, text));
    ASSERT_TRUE(book.Save(path));
}

// The Kayak's size cell (row 9, I9) with a mark the import does not read as a size: a write of new
// sizes would lose it, so the write-back leaves the cell as it stands.
inline void MarkKayakSizeCell(const QString& workbook)
{
    SetSizeTextOutside(workbook, 9, QStringLiteral("K2 270*65*40"));
}
