#pragma once
// The checks every text table passes: each row has both languages, and the two languages take
// the same %N arguments, so an .arg() fills the same places whichever language the run has.

#include "model/UiLanguage.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <set>
#include <string>

namespace ui_text_tables {

inline std::multiset<std::string> Placeholders(const QString& text)
{
    static const QRegularExpression kArg(QStringLiteral("%\\d+"));
    std::multiset<std::string> found;
    for (auto it = kArg.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured().toStdString());
    return found;
}

template <typename Key>
void ExpectBothLanguagesAlike()
{
    for (const UiTextRow<Key>& row : UiTextTable<Key>()) {
        const QString chinese = QString::fromUtf16(row.text.chinese);
        const QString english = QString::fromUtf16(row.text.english);
        const auto key = static_cast<int>(row.key);
        EXPECT_FALSE(chinese.trimmed().isEmpty()) << "key " << key;
        EXPECT_FALSE(english.trimmed().isEmpty()) << "key " << key;
        EXPECT_EQ(Placeholders(chinese), Placeholders(english))
            << "key " << key << ": " << chinese.toStdString() << " | " << english.toStdString();
    }
}

}  // namespace ui_text_tables
