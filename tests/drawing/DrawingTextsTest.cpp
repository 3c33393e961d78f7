/*
 * Runs the shared two-language checks over the DrawingText table.
 */
#include "drawing/DrawingTexts.h"
#include "tests/common/UiTextTables.h"

#include <gtest/gtest.h>

TEST(DrawingTexts, EveryRowHasBothLanguagesWithTheSameArguments)
{
    ui_text_tables::ExpectBothLanguagesAlike<DrawingText>();
}
