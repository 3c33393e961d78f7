/*
 * Detects unsaved changes by comparing saved-layout records of the page, so no edit has to set a
 * flag.
 */
#include "ui/core/UnsavedWork.h"

#include "ui/core/FileTexts.h"
#include "ui/core/LayoutFiles.h"
#include "ui/core/LayoutPage.h"

#include <memory>

void MarkPageSaved(PageDocument& page)
{
    page.savedState = std::make_shared<const SavedLayout>(MakeSavedLayoutFromPage(page));
}

bool HasUnsavedChanges(const PageDocument& page)
{
    // A page with no saved record counts as changed; testing that first also keeps the null
    // pointer from being dereferenced.
    return !page.savedState || *page.savedState != MakeSavedLayoutFromPage(page);
}

SaveChangesQuestion UnsavedChangesQuestion(const QString& pageName, UiLanguage language)
{
    return SaveChangesQuestion{UiText(FileText::SaveChangesQuestion, language).arg(pageName),
                               UiText(FileText::SaveAnswer, language),
                               UiText(FileText::DiscardAnswer, language),
                               UiText(FileText::CancelAnswer, language), SaveChoice::Discard};
}
