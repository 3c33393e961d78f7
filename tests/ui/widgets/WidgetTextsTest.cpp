/*
 * Runs the shared language-table check, its template argument alone selecting the texts.
 */
#include "tests/common/UiTextTables.h"
#include "ui/widgets/WidgetTexts.h"

#include <gtest/gtest.h>

TEST(WidgetTexts, EveryRowHasBothLanguagesWithTheSameArguments)
{
    ui_text_tables::ExpectBothLanguagesAlike<WidgetText>();
}
