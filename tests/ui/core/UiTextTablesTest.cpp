/*
 * Runs the shared both-languages check once for each listed text key type, so another table is
 * covered by adding its key type to the list.
 */
#include "tests/common/UiTextTables.h"
#include "ui/core/FileTexts.h"
#include "ui/core/MasterdataTexts.h"
#include "ui/core/PageEditTexts.h"
#include "ui/core/PageTexts.h"
#include "ui/core/SettingsTexts.h"
#include "ui/core/ToolbarTexts.h"
#include "ui/core/WriteBackTexts.h"

#include <gtest/gtest.h>

// Holds nothing itself; the key type reaches the test as TypeParam.
template <typename Key>
class CoreTextTable : public ::testing::Test {};

using CoreTextKeys = ::testing::Types<ToolbarText, PageText, PageEditText, FileText, MasterdataText,
                                      SettingsText, WriteBackText>;
TYPED_TEST_SUITE(CoreTextTable, CoreTextKeys);

TYPED_TEST(CoreTextTable, EveryRowHasBothLanguagesWithTheSameArguments)
{
    ui_text_tables::ExpectBothLanguagesAlike<TypeParam>();
}
