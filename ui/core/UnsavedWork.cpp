#include "ui/core/UnsavedWork.h"

#include "ui/core/LayoutFiles.h"
#include "ui/core/LayoutPage.h"

#include <memory>

namespace {

constexpr UiTextPair kQuestion{
    u"方案“%1”有尚未保存的更改。\n\n关闭前保存吗？",
    u"The layout \"%1\" has changes that are not saved.\n\nSave them before closing?"};
constexpr UiTextPair kSave{u"保存", u"Save"};
constexpr UiTextPair kDiscard{u"不保存", u"Discard"};
constexpr UiTextPair kCancel{u"取消", u"Cancel"};

}  // namespace

void MarkPageSaved(LayoutPage& page)
{
    page.savedState = std::make_shared<const SavedLayout>(MakeSavedLayoutFromPage(page));
}

bool HasUnsavedChanges(const LayoutPage& page)
{
    return !page.savedState || *page.savedState != MakeSavedLayoutFromPage(page);
}

SaveChangesQuestion UnsavedChangesQuestion(const QString& pageName, UiLanguage language)
{
    return SaveChangesQuestion{PickUiText(language, kQuestion).arg(pageName), PickUiText(language, kSave),
                               PickUiText(language, kDiscard), PickUiText(language, kCancel)};
}
