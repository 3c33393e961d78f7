/*
 * Reading, defaulting, migrating and saving of the settings file are checked against real files in
 * a sandbox. A typical test writes a file with Spit, loads it through Profile and Load, then
 * compares the fields, the joined warnings and the bytes left on disk. Two locations matter: the
 * new file under LOCALAPPDATA and an older setting.json in the account's data folder, read only
 * when the new one is absent. Many checks guard one rule: a file with a refused key keeps its
 * bytes, while a first run, a clean older file or a clearance migration leads to a write. Lengths
 * are millimetres in the file and micrometres in memory.
 */
#include "app/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

using namespace hvtest;

namespace {

// Compared byte for byte, so key order, indentation and the final newline are all part of the
// expectation. A new setting or a changed default has to be entered here too.
const char kFirstRunKind0[] = R"({
  "Account": {
    "layoutRuleProfile": "wepz_layout_v1"
  },
  "UI": {
    "qUseInches": false
  },
  "LayoutRules": {
    "qRequireEnvelope": true,
    "qUseCenterDeadHeight": true,
    "qAllowOverhangWithinEnvelope": true,
    "qRespectPlacementConstraints": true,
    "qUseOffsetArmRiser": true,
    "qAllowInstalledMove": false,
    "moldToMoldClearance": {
      "minMm": 150,
      "targetMm": 300
    },
    "minimumMoldToMoldClearanceMm": 300,
    "placedCountWeight": 1000000,
    "spiderUtilizationWeight": 1000,
    "axisBalanceObjectiveWeight": 100,
    "balanceWeightPenaltyWeight": 20,
    "spacingWeight": 0
  },
  "LayoutSearch": {
    "mode": "balanced",
    "timeBudgetMs": 60,
    "maxSequenceVariants": 11,
    "randomSeed": 1,
    "qDeterministic": true,
    "qUseGreedy": true,
    "qUseSequenceVns": true,
    "qUseEvolutionaryDecoder": false,
    "qUsePolarRings": false
  },
  "SessionBundles": {
    "qRemoveOldBundles": true,
    "keepBundleCount": 100,
    "keepTotalMb": 2048
  }
}
)";

// The expected first-run file for an edition kind. Kind 2 differs from kind 0 only in its three
// clearance values, which are 0.
std::string FirstRunText(int kind)
{
    std::string text = kFirstRunKind0;
    if (kind == 2) {
        for (const char* from : {"\"minMm\": 150", "\"targetMm\": 300", "ClearanceMm\": 300"}) {
            std::string f = from;
            const std::size_t at = text.find(f);
            // Drops the three digits at the end of the match and puts a 0 there: "minMm": 150
            // becomes "minMm": 0. The third pattern matches only minimumMoldToMoldClearanceMm, the
            // one key ending in ClearanceMm.
            text.replace(at, f.size(), f.substr(0, f.size() - 3) + "0");
        }
    }
    return text;
}

// Call it after the StartupSandbox is made and any data folder is in place, because the profile's
// data folder is searched for from the working directory at this moment.
AppProfile Profile(int kind)
{
    AppProfile p;
    EXPECT_TRUE(BuildAppProfile(p, kind, UiLanguage::English));
    return p;
}

// Loading is expected to succeed even for a broken file: what is wrong with the file arrives in
// the warnings, and the fatal text is only printed if the load itself fails.
AppSettings Load(const AppProfile& profile)
{
    AppSettings s;
    QString fatal;
    EXPECT_TRUE(LoadSettings(s, profile, &fatal)) << fatal.toStdString();
    return s;
}

// Joins all warnings with a bar, so that one string comparison covers their number, order and
// wording. No warnings give an empty string.
std::string Warnings(const AppSettings& s)
{
    return s.warnings.join(QLatin1Char('|')).toStdString();
}

int Mode(const fs::path& p)
{
    // Zeroed first, so a failed stat yields mode 0 and the comparison with 0700 fails instead of
    // reading garbage.
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace

TEST(SettingsFile, FirstRunWritesTheExactFileForBothEditionKinds)
{
    // Each kind gets a sandbox of its own, so the second round is a first run as well.
    for (const int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        StartupSandbox box;
        const AppProfile profile = Profile(kind);
        const AppSettings s = Load(profile);
        EXPECT_EQ(s.settingsPath, QString::fromStdString(box.NewSettings().string()));
        EXPECT_TRUE(s.warnings.isEmpty()) << Warnings(s);
        EXPECT_EQ(s.solve.ruleProfileId, QStringLiteral("wepz_layout_v1"));
        // 150 and 300 mm in micrometres for kind 0; kind 2 starts without any clearance.
        EXPECT_EQ(s.solve.clearanceMin, kind == 0 ? 150000 : 0);
        EXPECT_EQ(s.solve.clearanceTarget, kind == 0 ? 300000 : 0);
        EXPECT_EQ(s.solve.searchMode, SearchMode::Balanced);
        EXPECT_EQ(s.solve.timeBudgetMs, 60);
        EXPECT_EQ(s.solve.maxSequenceVariants, 11);
        EXPECT_TRUE(s.solve.qUseSequenceVns);

        const std::string written = Slurp(box.NewSettings());
        EXPECT_EQ(written, FirstRunText(kind));
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 42);
        // Every folder level the first save creates must be open to its owner alone, not just the
        // innermost one.
        for (const fs::path& dir : {box.local / "Velmar", box.local / "Velmar" / "Halvorsett",
                                    box.local / "Velmar" / "Halvorsett" / "wepz"})
            EXPECT_EQ(Mode(dir), 0700) << dir;

        // The second start reads the file it wrote and leaves it alone.
        const AppSettings again = Load(profile);
        // Whole-struct equality: the values read back from the written file must match the
        // defaults it was composed from.
        EXPECT_EQ(again, s);
        EXPECT_EQ(Slurp(box.NewSettings()), written);
    }
}

TEST(SettingsFile, OlderFileOnlyIsReadAndCopiedBothFilesReadOnlyTheNewOne)
{
    StartupSandbox box;
    // The profile falls back to data/wepz under the working directory, so this is where the older
    // file is looked for.
    const fs::path older = box.work / "data" / "wepz" / "setting.json";
    const std::string olderText = R"({"UI": {"qUseInches": true},
 "LayoutRules": {"moldToMoldClearance": {"minMm": 100, "targetMm": 250.5}, "spacingWeight": 7},
 "LayoutSearch": {"mode": "fast", "timeBudgetMs": 40, "qUsePolarRings": true}})";
    Spit(older, olderText);
    const AppProfile profile = Profile(0);

    AppSettings s = Load(profile);
    EXPECT_TRUE(s.warnings.isEmpty()) << Warnings(s);
    EXPECT_TRUE(s.qUseInches);
    // 100 mm is read as 100000 micrometres and 250.5 mm as 250500, so the fraction is not lost.
    EXPECT_EQ(s.solve.clearanceMin, 100000);
    EXPECT_EQ(s.solve.clearanceTarget, 250500);
    EXPECT_EQ(s.solve.spacingWeight, 7);
    EXPECT_EQ(s.solve.searchMode, SearchMode::Fast);
    // The budget written in the file stands in Fast mode; it is not replaced by the mode's own
    // value.
    EXPECT_EQ(s.solve.timeBudgetMs, 40);
    EXPECT_TRUE(s.solve.qUsePolarRings);
    EXPECT_EQ(Slurp(older), olderText);
    // The new file is composed afresh from the loaded settings, so it holds all the keys, not a
    // copy of the older file's text.
    EXPECT_EQ(Slurp(box.NewSettings()), ComposeSettingsJson(s));

    // Both exist now: the older file no longer counts.
    Spit(older, R"({"UI": {"qUseInches": false}, "LayoutRules": {"spacingWeight": 99}})");
    const AppSettings again = Load(profile);
    // Neither the changed unit nor the spacing weight of 99 shows up, since the new file alone is
    // read.
    EXPECT_EQ(again, s);
}

TEST(SettingsFile, AFailedReadOfTheOlderFileIsNotCopied)
{
    StartupSandbox box;
    const fs::path older = box.work / "data" / "wepz" / "setting.json";
    // One good key and one that cannot be read: the first must still take effect although the
    // second is refused.
    Spit(older, R"({"UI": {"qUseInches": true}, "LayoutRules": {"spacingWeight": oops}})");
    const AppSettings s = Load(Profile(0));
    EXPECT_EQ(Warnings(s),
              "setting.json: \"spacingWeight\" holds oops; a whole number from -2147483648 to "
              "2147483647 is expected, so its default is used.");
    EXPECT_TRUE(s.qUseInches);
    // Copying now would fix the default in the new file, which from then on hides the older one
    // and the value the user meant to set.
    EXPECT_FALSE(fs::exists(box.NewSettings()));
}

TEST(SettingsFile, ADataFolderThatCannotBeLookedIntoIsReportedAndTheNewFileCreated)
{
    // A link loop stops everyone, root included: the profile falls back to it as the data folder.
    StartupSandbox box;
    fs::create_directories(box.work / "data");
    // The link names itself as its target. It has to exist before the profile is built, because
    // the search for the data folder meets it there.
    fs::create_directory_symlink(box.work / "data" / "wepz", box.work / "data" / "wepz");
    const AppProfile profile = Profile(0);
    ASSERT_EQ(profile.dataFolder, QString::fromStdString((box.work / "data" / "wepz").string()));

    const AppSettings first = Load(profile);
    // The system's own text for ELOOP is asked for at run time, so the comparison does not depend
    // on the C library's wording.
    EXPECT_EQ(Warnings(first), "Could not load setting.json: cannot query "
                                   + (box.work / "data" / "wepz" / "setting.json").string() + ": "
                                   + std::generic_category().message(ELOOP));
    EXPECT_EQ(first.solve.searchMode, SearchMode::Balanced);
    // Unlike an older file with a refused key, one that cannot be queried at all does not hold
    // back the new file; it is written with the defaults.
    EXPECT_EQ(Slurp(box.NewSettings()), ComposeSettingsJson(first));

    // The next start reads the file it created and has nothing to report.
    const AppSettings second = Load(profile);
    EXPECT_TRUE(second.warnings.isEmpty()) << Warnings(second);
}

// A table of clearance rules, run through one loop. It covers the old single key, the newer object
// with minimum and target, and the range of 0 to 2000 mm that both are brought into.
TEST(SettingsFile, LegacyClearanceMigrationAndTheClearanceRange)
{
    struct Case {
        int kind;
        const char* rules;
        // In micrometres, as the solver takes them, while the rules text and the warnings speak of
        // millimetres.
        Length min, target;
        // True where the load itself must replace the file, which here happens only on migration.
        bool rewritten;
        const char* warning;
    };
    // Expected only for a legacy value of 0; a legacy 300 migrates to the same pair without a
    // word.
    const char* migrated =
        "Old local setting.json had legacy mold-to-mold clearance 0; migrated to 150/300 mm.";
    // Only kind 0 migrates, and only from a lone legacy value of 0 or 300, compared as a number,
    // so 300.000 counts. A legacy 200 becomes both minimum and target. A value of -5 is brought to
    // 0 with a warning, yet that 0 does not set off the migration. A target below the minimum is
    // raised to it: 50 and 20 give 50 and 50. A minimum of -50 alone becomes 0 and leaves the
    // target at its default 300 mm. The limit itself, 2000, passes silently, while 2000.001 is cut
    // back.
    const Case cases[] = {
        {0, R"("minimumMoldToMoldClearanceMm": 0)", 150000, 300000, true, migrated},
        {0, R"("minimumMoldToMoldClearanceMm": 300)", 150000, 300000, true, ""},
        {0, R"("minimumMoldToMoldClearanceMm": 300.000)", 150000, 300000, true, ""},
        {0, R"("minimumMoldToMoldClearanceMm": 200)", 200000, 200000, false, ""},
        {0, R"("minimumMoldToMoldClearanceMm": -5)", 0, 0, false,
         "setting.json: \"minimumMoldToMoldClearanceMm\" of -5 mm is outside 0 to 2000 mm; 0 mm is used."},
        {2, R"("minimumMoldToMoldClearanceMm": 0)", 0, 0, false, ""},
        {2, R"("minimumMoldToMoldClearanceMm": 300)", 300000, 300000, false, ""},
        // The object is read after the legacy key and stops the migration.
        {0, R"("minimumMoldToMoldClearanceMm": 0, "moldToMoldClearance": {"minMm": 10, "targetMm": 20})",
         10000, 20000, false, ""},
        {0, R"("moldToMoldClearance": {"minMm": 50, "targetMm": 20})", 50000, 50000, false, ""},
        {0, R"("moldToMoldClearance": {"minMm": -50})", 0, 300000, false,
         "setting.json: \"minMm\" of -50 mm is outside 0 to 2000 mm; 0 mm is used."},
        // Read into what the Settings tab's boxes take: a clearance of 5e15 mm overflowed the solver.
        {0, R"("moldToMoldClearance": {"minMm": 5000000000000000, "targetMm": 2000.001})", 2000000, 2000000,
         false,
         "setting.json: \"minMm\" of 5000000000000000 mm is outside 0 to 2000 mm; 2000 mm is used.|"
         "setting.json: \"targetMm\" of 2000.001 mm is outside 0 to 2000 mm; 2000 mm is used."},
        {2, R"("minimumMoldToMoldClearanceMm": 9000000000000000)", 2000000, 2000000, false,
         "setting.json: \"minimumMoldToMoldClearanceMm\" of 9000000000000000 mm is outside 0 to 2000 mm; "
         "2000 mm is used."},
        {0, R"("moldToMoldClearance": {"minMm": 0, "targetMm": 2000})", 0, 2000000, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        StartupSandbox box;
        // The prefix opens the outer object and LayoutRules; the two braces at the end close both,
        // so each case lists bare keys only.
        const std::string text = std::string(R"({"LayoutRules": {)") + c.rules + "}}";
        Spit(box.NewSettings(), text);
        const AppSettings s = Load(Profile(c.kind));
        EXPECT_EQ(s.solve.clearanceMin, c.min);
        EXPECT_EQ(s.solve.clearanceTarget, c.target);
        EXPECT_EQ(Warnings(s), c.warning);
        // Compares the fact of a change with the expectation, so an unwanted rewrite fails just as
        // a missing one does.
        EXPECT_EQ(Slurp(box.NewSettings()) != text, c.rewritten);
        if (c.rewritten) {
            // After a migration the file must hold what was loaded, so that the next start finds
            // the new pair.
            EXPECT_EQ(Slurp(box.NewSettings()), ComposeSettingsJson(s));
        }
    }
}

// A value a key cannot take names that key, and only that key keeps its default: the file's other
// keys (here the bundle limit of 7 MiB, or the next key of the same scope) are still read. A file that
// holds no JSON object at all is named as such, and the defaults stand.
TEST(SettingsFile, AValueAKeyCannotTakeIsNamedAndOnlyThatKeyTakesItsDefault)
{
    struct Case {
        std::string text;
        const char* warning;
        // False for a text that is no JSON object, where the bundle limit cannot be read either.
        bool othersRead = true;
    };
    // Finishes a case's text: each leaves its outer brace open, and this adds a later section and
    // closes it. A limit of 7 in the result proves that reading went on past the refused key.
    const std::string other = R"(, "SessionBundles": {"keepTotalMb": 7}})";
    // The value is quoted just as it stands in the file, with its own quotes or brackets, so the
    // text "500" and the number 500 can be told apart in the warning.
    const auto whole = [](const char* key, const char* value) {
        return std::string("setting.json: \"") + key + "\" holds " + value
               + "; a whole number from -2147483648 to 2147483647 is expected, so its default is used.";
    };
    // Named variables, because the cases keep only the pointers from c_str(); temporaries would be
    // gone before the loop reads them.
    const std::string budget1e16 = whole("timeBudgetMs", "1e16");
    const std::string budgetText = whole("timeBudgetMs", "\"500\"");
    const std::string budgetArray = whole("timeBudgetMs", "[1, 2]");
    const std::string budgetNull = whole("timeBudgetMs", "null");
    const std::string budgetHuge = whole("timeBudgetMs", "99999999999");
    const std::string budgetFraction = whole("timeBudgetMs", "12.7");
    const std::string bundles = whole("keepBundleCount", "\"many\"");
    // The same size of number can meet two fates: 1e16 is refused as a length because of its form,
    // while 4611686018427387904, written in plain digits, counts as a number out of range and
    // becomes 2000 mm. The cases without othersRead break the file as a whole, by an unclosed
    // string, a missing brace, leading binary bytes or no content. The binary case gives its
    // length of 20 because the text holds zero bytes, at which a string built from the pointer
    // alone would end.
    const Case cases[] = {
        {R"({"LayoutSearch": {"timeBudgetMs": 1e16})" + other, budget1e16.c_str()},
        {R"({"LayoutSearch": {"timeBudgetMs": "500"})" + other, budgetText.c_str()},
        {R"({"LayoutSearch": {"timeBudgetMs": [1, 2]})" + other, budgetArray.c_str()},
        {R"({"LayoutSearch": {"timeBudgetMs": null})" + other, budgetNull.c_str()},
        {R"({"LayoutSearch": {"timeBudgetMs": 99999999999})" + other, budgetHuge.c_str()},
        {R"({"LayoutSearch": {"timeBudgetMs": 12.7})" + other, budgetFraction.c_str()},
        {R"({"UI": {"qUseInches": yes})" + other,
         "setting.json: \"qUseInches\" holds yes; true or false is expected, so its default is used."},
        {R"({"UI": {"qUseInches": "true"})" + other,
         "setting.json: \"qUseInches\" holds \"true\"; true or false is expected, so its default is used."},
        {R"({"UI": 1)" + other,
         "setting.json: \"UI\" holds 1; an object is expected, so its default is used."},
        {R"({"LayoutSearch": {"mode": 5})" + other,
         "setting.json: \"mode\" holds 5; a text is expected, so its default is used."},
        {R"({"LayoutRules": {"moldToMoldClearance": 150})" + other,
         "setting.json: \"moldToMoldClearance\" holds 150; an object is expected, so its default is used."},
        {R"({"LayoutRules": {"minimumMoldToMoldClearanceMm": "300"})" + other,
         "setting.json: \"minimumMoldToMoldClearanceMm\" holds \"300\"; a length in millimetres is expected, "
         "so its default is used."},
        {R"({"LayoutRules": {"moldToMoldClearance": {"minMm": 1e16, "targetMm": 20}})" + other,
         "setting.json: \"minMm\" holds 1e16; a length in millimetres is expected, so its default is used."},
        // 2^62 mm: no length holds it, yet it is a plain number beyond the range, brought into it.
        {R"({"LayoutRules": {"moldToMoldClearance": {"minMm": 4611686018427387904}})" + other,
         "setting.json: \"minMm\" of 4611686018427387904 mm is outside 0 to 2000 mm; 2000 mm is used."},
        {R"({"LayoutRules": {"moldToMoldClearance": {"minMm": -4611686018427387904}})" + other,
         "setting.json: \"minMm\" of -4611686018427387904 mm is outside 0 to 2000 mm; 0 mm is used."},
        {R"({"SessionBundles": {"keepBundleCount": "many", "keepTotalMb": 7}})", bundles.c_str()},
        {R"({"Account": {"id": "abc}})",
         "Could not load setting.json: setting.json holds no JSON object; the "
         "defaults are used",
         false},
        {R"({"UI": {"qUseInches": true)",
         "Could not load setting.json: setting.json holds no JSON object; "
         "the defaults are used",
         false},
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\x03\0>\0\x01\0\0\0\xb0\x10",
                     20)
             + "{\"UI\": {}}",
         "Could not load setting.json: setting.json holds no JSON object; the defaults are used", false},
        {"", "Could not load setting.json: setting.json holds no JSON object; the defaults are used", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StartupSandbox box;
        Spit(box.NewSettings(), c.text);
        const AppSettings s = Load(Profile(0));
        // Exact equality also rules out a second warning for the same key.
        EXPECT_EQ(Warnings(s), c.warning);
        // 7 comes from the section after the refused key; 2048 is the default that stays when
        // nothing could be read.
        EXPECT_EQ(s.bundles.keepTotalMb, c.othersRead ? 7 : 2048);
        EXPECT_EQ(s.solve.timeBudgetMs, 60);  // the default, after the floors
        EXPECT_FALSE(s.qUseInches);
        EXPECT_EQ(s.solve.searchMode, SearchMode::Balanced);
        EXPECT_EQ(s.bundles.keepBundleCount, 100);
        EXPECT_EQ(Slurp(box.NewSettings()), c.text);  // never rewritten because of it
    }
}

// A refused key's warning says what is used in its place: the value read before (under
// "Account", or the single legacy clearance, not the 150 mm default), else its default. A text
// that is not UTF-8 and a section written twice are named too; none of them rewrites the file.
TEST(SettingsFile, AWarningSaysWhatIsUsedInsteadAndNamesBadTextAndRepeatedSections)
{
    struct Case {
        std::string text;
        const char* warning;
        // The members from here on carry the plain defaults, so a case names only what it expects
        // to differ.
        Length minimum = 150 * kMicrometresPerMillimetre;
        bool greedy = true;
        const char* profileId = "wepz_layout_v1";
    };
    const Case cases[] = {
        {R"({"LayoutRules": {"minimumMoldToMoldClearanceMm": 300, "moldToMoldClearance": {"minMm": "abc"}}})",
         "setting.json: \"minMm\" holds \"abc\"; a length in millimetres is expected, so 300 mm of "
         "\"minimumMoldToMoldClearanceMm\" is used.",
         300 * kMicrometresPerMillimetre},
        {R"({"Account": {"moldToMoldClearance": {"minMm": 120}}, "LayoutRules": {"moldToMoldClearance": {"minMm": -}}})",
         "setting.json: \"minMm\" holds -; a length in millimetres is expected, so 120 mm read before is "
         "used.",
         120 * kMicrometresPerMillimetre},
        {R"({"LayoutRules": {"moldToMoldClearance": {"minMm": true}}})",
         "setting.json: \"minMm\" holds true; a length in millimetres is expected, so its default is used."},
        {R"({"Account": {"qUseGreedy": false}, "LayoutSearch": {"qUseGreedy": "no"}})",
         "setting.json: \"qUseGreedy\" holds \"no\"; true or false is expected, so false read before is "
         "used.",
         150 * kMicrometresPerMillimetre, false},
        {"{\"Account\": {\"layoutRuleProfile\": \"plant\xff\xfe\"}}",
         "setting.json: \"layoutRuleProfile\" holds \"plant\xc3\xbf\xc3\xbe\"; a text in UTF-8 is expected, "
         "so its "
         "default is used."},
        {R"({"Account": {"layoutRuleProfile": "first"}, "LayoutRules": {"id": "b\u00e9"}})", "",
         150 * kMicrometresPerMillimetre, true, "b?00e9"},
        {R"({"LayoutRules": {"qUseGreedy": true}, "LayoutSearch": {"qUseGreedy": false}, "LayoutSearch": {}})",
         "setting.json: \"LayoutSearch\" appears 2 times; only the first is read.",
         150 * kMicrometresPerMillimetre, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StartupSandbox box;
        Spit(box.NewSettings(), c.text);
        const AppSettings s = Load(Profile(0));
        EXPECT_EQ(Warnings(s), c.warning);
        EXPECT_EQ(s.solve.clearanceMin, c.minimum);
        EXPECT_EQ(s.solve.qUseGreedy, c.greedy);
        EXPECT_EQ(s.solve.ruleProfileId.toStdString(), c.profileId);
        // Cases without a warning are not held to their bytes here.
        if (*c.warning != '\0') {
            EXPECT_EQ(Slurp(box.NewSettings()), c.text);  // never rewritten because of it
        }
    }
}

TEST(SettingsFile, IntegersThatAreNotWholeNumbersAreNamed)
{
    // With a prefix read, 12.7 would become 12 and 5-3 would become 5 without a word.
    StartupSandbox box;
    // Two adjacent raw strings that the compiler joins into one text. The lone minus sign checks
    // that a sign without digits is refused too.
    const char* text =
        R"({"LayoutSearch": {"mode": "fast", "timeBudgetMs": 12.7, "maxSequenceVariants": 5-3,)"
        R"( "randomSeed": -, "qUsePolarRings": true}})";
    Spit(box.NewSettings(), text);
    const AppSettings s = Load(Profile(0));
    const char* rest = " a whole number from -2147483648 to 2147483647 is expected, so its default is used.";
    // One warning for each refused key, in the order in which the keys stand in the text.
    EXPECT_EQ(Warnings(s), std::string("setting.json: \"timeBudgetMs\" holds 12.7;") + rest
                               + "|setting.json: \"maxSequenceVariants\" holds 5-3;" + rest
                               + "|setting.json: \"randomSeed\" holds -;" + rest);
    EXPECT_EQ(s.solve.searchMode, SearchMode::Fast);
    // The defaults follow the mode: with Fast read from the file the result is 25 ms and 4
    // variants, not the 60 and 11 of Balanced.
    EXPECT_EQ(s.solve.timeBudgetMs, 25);
    EXPECT_EQ(s.solve.maxSequenceVariants, 4);
    EXPECT_EQ(s.solve.randomSeed, 1);
    EXPECT_TRUE(s.solve.qUsePolarRings);  // the keys after them are still read
    EXPECT_EQ(Slurp(box.NewSettings()), text);
}

TEST(SettingsFile, SpecialFilesGiveTheLoadWarningWithoutBlocking)
{
    StartupSandbox box;
    // Nothing has been loaded yet, so the folders a first save would create are missing, and
    // mkfifo does not make them.
    fs::create_directories(box.NewSettings().parent_path());
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
    // so a loader that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(box.NewSettings().c_str(), 0600), 0);
    AppSettings s = Load(Profile(0));
    EXPECT_EQ(Warnings(s), "Could not load setting.json: setting.json is not a regular file");
    fs::remove(box.NewSettings());

    // An endless device behind a link: the check has to look at what the link leads to, and a read
    // until the end would not finish.
    fs::create_symlink("/dev/zero", box.NewSettings());
    s = Load(Profile(0));
    EXPECT_EQ(Warnings(s), "Could not load setting.json: setting.json is not a regular file");
    fs::remove(box.NewSettings());

    // A file far larger than any settings file is refused rather than read into memory, and says so.
    for (const std::uintmax_t size : {std::uintmax_t{10} * 1000 * 1000, std::uintmax_t{64} * 1024 * 1024}) {
        // The file starts with a valid object, so the refusal can only come from its size, not
        // from its content.
        Spit(box.NewSettings(), R"({"UI": {"qUseInches": true}})");
        // Grows the file with zero bytes without writing them out. Both sizes, 10000000 and
        // 67108864 bytes, lie well above the limit of 1048576.
        fs::resize_file(box.NewSettings(), size);
        s = Load(Profile(0));
        EXPECT_EQ(Warnings(s), "Could not load setting.json: setting.json is larger than 1 MiB");
    }
    // The true at the head of the oversized file has not been taken over.
    EXPECT_FALSE(s.qUseInches);
    fs::remove(box.NewSettings());

    fs::create_directory(box.NewSettings());
    s = Load(Profile(0));
    EXPECT_EQ(Warnings(s), "Could not load setting.json: setting.json is not a regular file");
    // A load that cannot read the path must not put a new file in place of what it found there.
    EXPECT_TRUE(fs::is_directory(box.NewSettings()));
}

TEST(SettingsFile, ScopesKeysAndValues)
{
    StartupSandbox box;
    // Account keys count, LayoutRules and LayoutSearch win over them; unknown keys are dropped.
    Spit(box.NewSettings(), R"({
  "Account": {"layoutRuleProfile": "LayoutRules", "spacingWeight": 3, "placedCountWeight": 9,
              "searchMode": "Engineering", "randomSeed": -4},
  "LayoutRules": {"id": "plant \u00e9 rules", "spacingWeight": 5, "qAllowInstalledMove": true},
  "LayoutSearch": {"maxSequenceVariants": 2, "extra": [1, {"mode": "fast"}]},
  "Unknown": {"x": 1}
})");
    // The profile name under Account reads "LayoutRules" on purpose: a text value that equals a
    // section name must not be mistaken for the section.
    const AppSettings s = Load(Profile(0));
    EXPECT_TRUE(s.warnings.isEmpty()) << Warnings(s);
    // The id of LayoutRules wins over the Account's profile name, and its escape arrives as a
    // question mark followed by the four digits.
    EXPECT_EQ(s.solve.ruleProfileId, QStringLiteral("plant ?00e9 rules"));
    // LayoutRules says 5 and Account 3, so the section wins; the next two values stand under
    // Account alone and are therefore kept.
    EXPECT_EQ(s.solve.spacingWeight, 5);
    EXPECT_EQ(s.solve.placedCountWeight, 9);
    EXPECT_EQ(s.solve.randomSeed, -4);
    EXPECT_TRUE(s.solve.qAllowInstalledMove);
    EXPECT_EQ(s.solve.searchMode, SearchMode::Deep);  // "Engineering"; the nested "mode" is not a member
    // The file names no budget, so Deep mode settles it at 250 ms. The variants it does name, 2,
    // are too few for this mode and are raised to 16.
    EXPECT_EQ(s.solve.timeBudgetMs, 250);
    EXPECT_EQ(s.solve.maxSequenceVariants, 16);
    EXPECT_TRUE(s.solve.qUseSequenceVns);
    // On in Deep mode although the file does not ask for it; the first-run file in Balanced mode
    // has it off.
    EXPECT_TRUE(s.solve.qUseEvolutionaryDecoder);

    EXPECT_EQ(s.bundles, BundleRetention{});  // absent: the defaults

    // Characters beyond ASCII are written as "?" and the file stays ASCII.
    AppSettings edited = s;
    edited.solve.ruleProfileId = QStringLiteral("Linie Süd 线");
    const std::string text = ComposeSettingsJson(edited);
    // One question mark for each character, not for each byte: ü takes two bytes in UTF-8 and 线
    // takes three, yet each becomes a single mark.
    EXPECT_NE(text.find(R"("layoutRuleProfile": "Linie S?d ?")"), std::string::npos);
    // The cast matters where char is signed: a byte above 127 would be negative there and pass the
    // comparison.
    for (const char c : text)
        EXPECT_LT(static_cast<unsigned char>(c), 128);
}

// The bundle limits are read and written back, so a save from the settings tab keeps them.
TEST(SettingsFile, SessionBundleLimitsSurviveASave)
{
    StartupSandbox box;
    // All three values differ from the defaults of true, 100 and 2048, so a limit lost on the way
    // would show.
    Spit(box.NewSettings(),
         R"({"SessionBundles": {"qRemoveOldBundles": false, "keepBundleCount": 7, "keepTotalMb": 512}})");
    AppSettings s = Load(Profile(0));
    EXPECT_TRUE(s.warnings.isEmpty()) << Warnings(s);
    // The extra parentheses keep the macro from splitting its arguments at the commas within the
    // braces.
    EXPECT_EQ(s.bundles, (BundleRetention{false, 7, 512}));
    QString error;
    ASSERT_TRUE(SaveSettings(s, error)) << error.toStdString();
    // Matches up to the end of the outer object, so the section must also be the last one in the
    // file.
    EXPECT_NE(Slurp(box.NewSettings())
                  .find("  \"SessionBundles\": {\n    \"qRemoveOldBundles\": false,\n    "
                        "\"keepBundleCount\": 7,\n    \"keepTotalMb\": 512\n  }\n}\n"),
              std::string::npos);
    EXPECT_EQ(Load(Profile(0)).bundles, s.bundles);
}

TEST(SettingsFile, SaveFailuresLeaveTheOldFileAndNoTemporary)
{
    StartupSandbox box;
    // This first load writes the default file, which gives the failed saves below something to
    // leave untouched.
    AppSettings s = Load(Profile(0));
    const fs::path target = box.NewSettings();
    const std::string old = Slurp(target);
    s.qUseInches = true;
    // Filled beforehand so that the check after the successful save shows that SaveSettings clears
    // an earlier message.
    QString error = QStringLiteral("stale");

    AppSettings noPath = s;
    noPath.settingsPath.clear();
    EXPECT_FALSE(SaveSettings(noPath, error));
    EXPECT_EQ(error, QStringLiteral("Settings path is empty."));

    // The parent of the folder is a regular file.
    Spit(box.root / "blocker", "x");
    AppSettings blocked = s;
    // The folder wepz would have to be created inside blocker, which is a regular file, so
    // creating it fails whatever the user's rights.
    blocked.settingsPath = QString::fromStdString((box.root / "blocker" / "wepz" / "setting.json").string());
    EXPECT_FALSE(SaveSettings(blocked, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Could not save setting.json: could not create folder ")))
        << error.toStdString();
    EXPECT_EQ(Slurp(box.root / "blocker"), "x");

    // Counts the temporary files beside the target by the start of their name, whichever process
    // or thread they belong to.
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(target.parent_path()))
            n += e.path().filename().string().starts_with("setting.json.tmp.") ? 1 : 0;
        return n;
    };
    // The temporary name is taken by a folder: the temporary file cannot be created.
    const fs::path temp =
        target.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
    // The name is the target plus the process and thread numbers, such as
    // setting.json.tmp.812.812. It can be foretold because the save runs on this same thread, and
    // a change to the naming would make this case miss its aim.
    fs::create_directory(temp);
    EXPECT_FALSE(SaveSettings(s, error));
    EXPECT_EQ(error, QStringLiteral("Could not save setting.json: could not write setting.json"));
    EXPECT_EQ(Slurp(target), old);
    fs::remove(temp);
    EXPECT_EQ(leftovers(), 0);

    // The target is a folder: the move fails and the temporary file is removed.
    const fs::path other = box.root / "other" / "setting.json";
    // A file cannot be renamed over a folder, so the save gets as far as writing its temporary
    // file and fails at the last step.
    fs::create_directories(other / "inside");
    AppSettings toFolder = s;
    toFolder.settingsPath = QString::fromStdString(other.string());
    EXPECT_FALSE(SaveSettings(toFolder, error));
    EXPECT_EQ(error, QStringLiteral("Could not save setting.json: could not replace setting.json"));
    // Only the folder named setting.json is left beside itself, so the temporary file has been
    // cleaned up.
    EXPECT_EQ(std::distance(fs::directory_iterator(other.parent_path()), fs::directory_iterator()), 1);

    // The same settings go through once the obstacles are gone, so the failures before came from
    // the paths alone.
    ASSERT_TRUE(SaveSettings(s, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_NE(Slurp(target).find("\"qUseInches\": true"), std::string::npos);
    EXPECT_EQ(leftovers(), 0);
}

TEST(SettingsFile, AWriteCutShortLeavesTheOldFileAndNoTemporary)
{
    StartupSandbox box;
    AppSettings s = Load(Profile(0));
    const fs::path target = box.NewSettings();
    const std::string old = Slurp(target);
    s.qUseInches = true;
    // A file size limit cuts the write short the way a full disk does; the child reports by exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child so that it cannot affect the test process. The child ends with
    // _exit, which skips the exit handlers and buffered output it inherited from the test program.
    if (child == 0) {
        // The signal's default action would kill the child at the limit; ignored, it lets the
        // write fail with an error that SaveSettings can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, to 16 bytes, far less than the settings file needs.
        limit.rlim_cur = 16;
        QString error;
        // If the limit cannot be set, no save is tried and the empty message leads to exit code 3,
        // so the test cannot pass by accident.
        const bool saved = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && SaveSettings(s, error);
        ::_exit(
            saved ? 2
            : error == QStringLiteral("Could not save setting.json: could not finish writing setting.json")
                ? 0
                : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to look at, so this comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: reported as saved, 3: another message";
    EXPECT_EQ(Slurp(target), old);
    // Any name other than the target fails, which also catches a temporary file carrying the
    // child's process number.
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(e.path(), target);
}

TEST(SettingsFile, AFailedAutomaticSaveBecomesAWarning)
{
    StartupSandbox box;
    Spit(box.root / "notafolder", "x");
    // Overrides the sandbox's own base folder with a regular file, under which no settings folder
    // can be created.
    ScopedEnv env("LOCALAPPDATA", (box.root / "notafolder").string());
    const AppSettings s = Load(Profile(0));
    ASSERT_EQ(s.warnings.size(), 1);
    EXPECT_TRUE(
        s.warnings[0].startsWith(QStringLiteral("Could not save setting.json: could not create folder ")))
        << Warnings(s);
    // The defaults are in force although they could not be stored; 300000 is the 300 mm of kind 0.
    EXPECT_EQ(s.solve.clearanceTarget, 300000);

    // The values of an older file stay in memory and the older file stays as it was.
    const fs::path older = box.work / "data" / "wepz" / "setting.json";
    const std::string olderText = R"({"UI": {"qUseInches": true}})";
    Spit(older, olderText);
    // This time the save that fails is the copy of the older file, and its value must count all
    // the same.
    const AppSettings fromOlder = Load(Profile(0));
    EXPECT_TRUE(fromOlder.qUseInches);
    ASSERT_EQ(fromOlder.warnings.size(), 1);
    EXPECT_TRUE(fromOlder.warnings[0].startsWith(QStringLiteral("Could not save setting.json: ")));
    EXPECT_EQ(Slurp(older), olderText);
    EXPECT_EQ(Slurp(box.root / "notafolder"), "x");
}

// Goes down the list of places one by one, disabling each in turn: LOCALAPPDATA, XDG_DATA_HOME,
// .local/share under HOME and at last the temporary folder.
TEST(SettingsFile, BaseFolderOrder)
{
    StartupSandbox box;
    const std::string xdg = (box.root / "xdg").string();
    const std::string home = (box.root / "home").string();
    {
        // An empty variable counts as not set, so the search moves on to the next one.
        ScopedEnv a("LOCALAPPDATA", std::string());
        ScopedEnv b("XDG_DATA_HOME", xdg);
        EXPECT_EQ(SettingsBaseFolder().toStdString(), xdg);
        ScopedEnv c("XDG_DATA_HOME", std::string());
        // The slash at the end must not be doubled in the path that is built from it.
        ScopedEnv d("HOME", home + "/");
        EXPECT_EQ(SettingsBaseFolder().toStdString(), home + "/.local/share");
        // Here the variable is removed rather than emptied.
        ScopedEnv e("HOME", std::nullopt);
        fs::create_directory(box.root / "t");
        ScopedEnv f("TMPDIR", (box.root / "t").string());
        EXPECT_EQ(SettingsBaseFolder().toStdString(), (box.root / "t").string());
    }
    // The block above has ended, so its overrides are undone; a trailing slash in this variable
    // must not change the file's path either.
    ScopedEnv g("LOCALAPPDATA", box.local.string() + "/");
    EXPECT_EQ(SettingsFilePath(Profile(0)).toStdString(), box.NewSettings().string());
}

TEST(SettingsFile, OptionsBlockMapsToSolveOptions)
{
    AppSettings s;
    s.solve.ruleProfileId = QStringLiteral("p");
    s.solve.qAllowInstalledMove = true;
    s.solve.spacingWeight = 3;
    // Minimum and target get different values, so that a copy that swaps the two would be noticed.
    s.solve.clearanceMin = 1;
    s.solve.clearanceTarget = 2;
    s.solve.searchMode = SearchMode::Deep;
    s.solve.timeBudgetFixed = true;
    s.solve.randomSeed = 9;
    s.solve.qUsePolarRings = true;
    SolveOptions o = MakeDefaultSolveOptions();
    // The language is no part of the settings, so the copy has to leave it as the caller set it.
    o.qCn = UiLanguage::English;
    CopySettingsToSolveOptions(s, o);
    EXPECT_EQ(o.qCn, UiLanguage::English);
    EXPECT_EQ(o.ruleProfileId, QStringLiteral("p"));
    EXPECT_TRUE(o.qAllowInstalledMove);
    EXPECT_EQ(o.spacingWeight, 3);
    EXPECT_EQ(o.clearanceMin, 1);
    EXPECT_EQ(o.clearanceTarget, 2);
    EXPECT_EQ(o.searchMode, SearchMode::Deep);
    EXPECT_TRUE(o.timeBudgetFixed);
    EXPECT_EQ(o.randomSeed, 9);
    EXPECT_TRUE(o.qUsePolarRings);
    AppSettings back;
    // The solve options carry no path, so it is set by hand; otherwise the comparison at the end
    // would not be about the copied values alone.
    back.settingsPath = s.settingsPath;
    CopySolveOptionsToSettings(o, back);
    // The round trip through both copy functions must give back every compared field, so one that
    // is set above and forgotten in either direction fails here.
    EXPECT_EQ(back, s);
}
