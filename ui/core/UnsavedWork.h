#pragma once
// A page's changes since it was last saved or opened: the page is compared, as its workbook would
// hold it, with the record kept at that moment.

#include "model/UiLanguage.h"
#include "ui/core/Seams.h"

#include <QString>

struct PageDocument;

// Keeps the page as it stands now as its saved state.
void MarkPageSaved(PageDocument& page);
// True when saving the page now would write something else than its last save or open held.
bool HasUnsavedChanges(const PageDocument& page);
// "Save the changes to <name> before closing?" with Save, Discard and Cancel in the language.
SaveChangesQuestion UnsavedChangesQuestion(const QString& pageName, UiLanguage language);
