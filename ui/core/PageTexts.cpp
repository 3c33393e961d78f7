#include "ui/core/PageTexts.h"

QString PickText(std::uint8_t language, const UiTextPair &text) {
  return QString::fromUtf16(language == 1 ? text.chinese : text.english);
}
