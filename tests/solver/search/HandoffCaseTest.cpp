/*
 * Checks how a scheduler's JSON handoff becomes an arm, molds, quantities and solve options. The
 * tests climb from the single-value readers through the arm reader to the whole parse, since a
 * value that a reader refuses turns into the fallback that the steps above it then see. Gaps are
 * filled from related keys, clearances from the caller's base options. A handoff that cannot be
 * planned is refused with one exact message, and the caller's case is left as it was.
 */
#include "SearchFixtures.h"

#include "solver/HandoffCase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object rather than an error, so a typo in a test's JSON
// shows up as fallback values.
QJsonObject Obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A plannable arm and one plannable mold's sizes and weight.
const QByteArray kArm = R"({"spiderDiameterMm": 1800})";
// Bare members without braces, to be spliced into a mold object. The diameter alone is enough of a
// footprint, so no X and Z sizes are needed.
const QByteArray kMoldSizes = R"("diameterMm": 500, "heightMm": 400, "weightKg": 20)";
// Built from kMoldSizes when the program starts, so it must stay below it: constants of one file
// are initialised in the order they are written.
const QByteArray kMolds = R"("molds": [{"qty": 1, )" + kMoldSizes + "}]";

// Puts the base options last so that they can default to English(), which the expected messages
// rely on.
bool Read(const QByteArray& json, HandoffCase& out, QString& message, SolveOptions base = English())
{
    return ParseHandoffCase(json, base, out, message);
}

TEST(HandoffCase, JsonReaders)
{
    // One key per kind of value, so that every reader can be tried on the type it wants and on
    // types it must refuse.
    const QJsonObject o = Obj(R"({"n": 5, "s": "5", "d": 12.5, "b": true, "big": 1e12, "neg": -3.9,
                                  "exp": 1e-7, "many": 0.1234567890123,
                                  "computed": 8.851752209732256e2, "huge": 1e17, "arr": [500, "x", 1200.5, null]})");
    EXPECT_EQ(JsonGetInt(o, QStringLiteral("n"), -1), 5);
    // Digits inside a string are not a number, so the fallback comes back. The other way round is
    // allowed: JsonGetString below turns the number 5 into "5".
    EXPECT_EQ(JsonGetInt(o, QStringLiteral("s"), -1), -1);
    EXPECT_EQ(JsonGetInt(o, QStringLiteral("neg"), 0), 0);  // a fraction is no count
    EXPECT_EQ(JsonGetInt(o, QStringLiteral("big"), 0), 0);  // beyond 32 bits
    EXPECT_EQ(JsonGetInt(o, QStringLiteral("missing"), 9), 9);
    EXPECT_EQ(JsonGetDouble(o, QStringLiteral("d"), 0), 12.5);
    // A bool is not read as 1 or 0, nor is the number 5 read as true two lines down; both give the
    // fallback.
    EXPECT_EQ(JsonGetDouble(o, QStringLiteral("b"), 7), 7);
    EXPECT_TRUE(JsonGetBool(o, QStringLiteral("b"), false));
    EXPECT_TRUE(JsonGetBool(o, QStringLiteral("n"), true));
    EXPECT_EQ(JsonGetString(o, QStringLiteral("s"), QString()), QStringLiteral("5"));
    EXPECT_EQ(JsonGetString(o, QStringLiteral("n"), QString()), QStringLiteral("5"));
    EXPECT_EQ(JsonGetString(o, QStringLiteral("d"), QString()), QStringLiteral("12.5"));
    EXPECT_EQ(JsonGetString(o, QStringLiteral("missing"), QStringLiteral("x")), QStringLiteral("x"));
    // Lengths are written in millimetres and kept as whole micrometres: 12.5 becomes 12500.
    EXPECT_EQ(JsonGetLengthUm(o, QStringLiteral("d"), -1), 12500);
    EXPECT_EQ(JsonGetLengthUm(o, QStringLiteral("s"), -1), -1);  // a number written as a string
    // Written forms the length parser refuses are rounded to whole micrometres.
    EXPECT_EQ(JsonGetLengthUm(o, QStringLiteral("exp"), -1), 0);  // an exponent
    // 0.1234567890123 mm is 123.4567890123 micrometres, which rounds to 123.
    EXPECT_EQ(JsonGetLengthUm(o, QStringLiteral("many"), -1), 123);  // 13 decimals
    EXPECT_EQ(JsonGetLengthUm(o, QStringLiteral("computed"), -1), 885175);
    // 1e17 mm would be 1e20 micrometres, past the 64-bit limit of about 9.2e18.
    EXPECT_EQ(JsonGetLengthUm(o, QStringLiteral("huge"), -1), -1);  // out of range: absent
    // Elements that are not numbers are dropped, not replaced by 0, so later elements move up:
    // 1200.5 is third in the JSON and second in the result.
    EXPECT_EQ(JsonGetLengthArray(o.value(QStringLiteral("arr")).toArray()),
              (std::vector<Length>{500000, 1200500}));
    EXPECT_TRUE(JsonGetLengthArray(QJsonArray()).empty());
}

TEST(HandoffCase, OffsetArmKindTexts)
{
    // Case, the separator and surrounding blanks do not matter, and "offset" is enough without
    // "arm".
    for (const char* text : {"Offset Arm", "offset-arm", "OFFSET_ARM", "L-Arm", "offset", " L arm\t"})
        EXPECT_TRUE(IsOffsetArmKindText(QString::fromLatin1(text))) << text;
    // The whole text has to match: "offsetarms" starts with an accepted form and is still refused.
    for (const char* text : {"Straight", "", "offsetarms", "L"})
        EXPECT_FALSE(IsOffsetArmKindText(QString::fromLatin1(text))) << text;
}

TEST(HandoffCase, ArmGapsAreFilled)
{
    // A single key has to be enough: the one spider diameter also fills the straight, offset and
    // envelope diameters.
    const ArmModel only = ReadHandoffArm(Obj(R"({"spiderDiameterMm": 1800})"));
    EXPECT_EQ(only.kind, ArmKind::Straight);
    EXPECT_EQ(only.model, QStringLiteral("SchedulerArm"));
    EXPECT_EQ(only.straightSpiderDiameter, 1800 * kMm);
    EXPECT_EQ(only.offsetSpiderDiameter, 1800 * kMm);
    EXPECT_EQ(only.rotationEnvelopeDiameter, 1800 * kMm);
    // The levels have to agree with the arm after its gaps are filled, so they are compared with
    // ArmSpiderLevels of that same arm.
    EXPECT_EQ(only.spiderLevels, ArmSpiderLevels(only));
    // No load was given, and 0 is what the centre fit takes as an arm without a limit.
    EXPECT_EQ(only.maxLoadKg, 0.0);

    // A computed diameter as JSON writers print it is a diameter, not a missing one.
    const ArmModel computed = ReadHandoffArm(Obj(R"({"spiderDiameterMm": 1800.0000000000002,
        "rotationEnvelopeDiameterMm": 2.4e3})"));
    // 1800.0000000000002 has 13 decimals and 2.4e3 an exponent, two forms the length parser
    // refuses; rounding to whole micrometres gives 1800000 and 2400000.
    EXPECT_EQ(computed.spiderDiameter, 1800 * kMm);
    EXPECT_EQ(computed.straightSpiderDiameter, 1800 * kMm);
    EXPECT_EQ(computed.rotationEnvelopeDiameter, 2400 * kMm);

    // Five different diameters are in play here, so each expectation below shows which key won.
    const ArmModel offset = ReadHandoffArm(Obj(R"({"armType": "L-Arm", "model": "M1", "diameterMm": 2500,
        "offsetSpiderDiameterMm": 1600, "offsetSpiderYOffsetMm": 400, "offsetHorzDiameterMm": 2000,
        "offsetVertDiameterMm": 2400, "offsetRiserHeightsMm": [150, "x", 300.5]})"));
    EXPECT_EQ(offset.kind, ArmKind::Offset);
    EXPECT_EQ(offset.model, QStringLiteral("M1"));
    EXPECT_EQ(offset.spiderDiameter, 1600 * kMm);  // from the offset-arm spider diameter
    // An offset arm's envelope is its vertical one, as its workbook reopens it; "diameterMm" only
    // stands in where neither is given.
    EXPECT_EQ(offset.rotationEnvelopeDiameter, 2400 * kMm);
    // No straight diameter was given, so it follows the spider diameter, which itself came from
    // the offset-arm key.
    EXPECT_EQ(offset.straightSpiderDiameter, 1600 * kMm);
    EXPECT_EQ(offset.diameter, 2500 * kMm);
    EXPECT_EQ(offset.offsetSpiderYOffset, 400 * kMm);
    EXPECT_EQ(offset.offsetHorzDiameter, 2000 * kMm);
    EXPECT_EQ(offset.offsetVertDiameter, 2400 * kMm);
    // The "x" between the two risers is dropped, leaving two heights.
    EXPECT_EQ(offset.offsetRiserHeights, (std::vector<Length>{150000, 300500}));
    EXPECT_EQ(offset.spiderLevels, (std::vector<SpiderLevel>{{SpiderLevelKind::Single, 1600 * kMm, 0}}));

    // Either key gives both.
    const ArmModel byEnvelope = ReadHandoffArm(Obj(R"({"armType": "Offset Arm", "spiderDiameterMm": 1600,
        "rotationEnvelopeDiameterMm": 3000})"));
    EXPECT_EQ(byEnvelope.offsetVertDiameter, 3000 * kMm);
    // With neither envelope key given, diameterMm fills both fields. In the arm above, the same
    // key gave 2500 mm and lost to the vertical diameter of 2400 mm.
    const ArmModel byDiameter = ReadHandoffArm(Obj(R"({"armType": "Offset Arm", "spiderDiameterMm": 1600,
        "diameterMm": 2900})"));
    EXPECT_EQ(byDiameter.rotationEnvelopeDiameter, 2900 * kMm);
    EXPECT_EQ(byDiameter.offsetVertDiameter, 2900 * kMm);
}

TEST(HandoffCase, MoldsQuantitiesAndRules)
{
    HandoffCase c;
    QString message;
    SolveOptions base = English();
    // The JSON below names no clearances, polar rings or search mode, so these values must come
    // through the parse unchanged.
    base.clearanceMin = 40 * kMm;
    base.clearanceTarget = 60 * kMm;
    base.qUsePolarRings = true;
    base.searchMode = SearchMode::Balanced;
    // Six elements, of which four are kept: a quantity of 0 and a missing quantity both skip the
    // mold without an error.
    ASSERT_TRUE(Read(R"({"layoutId": 17, "arm": {"spiderDiameterMm": 2000},
        "molds": [
          {"moldId": "M-1", "qty": 2, "footprintXMm": 600, "footprintZMm": 400, "heightMm": 300, "weightKg": 45.5,
           "material": "PE", "colorRgb": 255},
          {"moldId": "skip", "qty": 0},
          {"name": "Drum", "qty": 1, "diameterMm": 600, "footprintXMm": 500, "moldCount": 4, "seq": 9,
           "instanceId": "D-7", "heightMm": 700, "weightKg": 30},
          {"qty": 3, "footprintShape": "Cylinder", "footprintXMm": 500, "footprintZMm": 550, "qCircleFootprint": false,
           "qAvailable": false, "moldCount": 1, "heightMm": 700, "weightKg": 30},
          {"moldId": "absent"},
          {"qty": 1, "footprintShape": "round", "footprintXMm": 300, "footprintZMm": 300, "heightMm": 300,
           "weightKg": 5}
        ]})",
                     c, message, base))
        << message.toStdString();
    // layoutId is a number here and becomes the name as text.
    EXPECT_EQ(c.layoutName, QStringLiteral("17"));
    EXPECT_EQ(c.options.clearanceMin, 40 * kMm);
    EXPECT_EQ(c.options.clearanceTarget, 60 * kMm);
    EXPECT_TRUE(c.options.qUsePolarRings);
    EXPECT_EQ(c.options.searchMode, SearchMode::Balanced);
    // Quantities and molds run in parallel: entry i of one belongs to entry i of the other, with
    // the skipped elements left out of both.
    EXPECT_EQ(c.quantities, (std::vector<std::int32_t>{2, 1, 3, 1}));
    HandoffCase most;
    // 999 copies is the largest quantity accepted; FailureMessages shows that 1000 is refused.
    ASSERT_TRUE(Read(R"({"arm": {"spiderDiameterMm": 2000}, "molds": [{"qty": 999, "diameterMm": 10,
        "heightMm": 10, "weightKg": 1}]})",
                     most, message))
        << message.toStdString();
    EXPECT_EQ(most.quantities, std::vector<std::int32_t>{999});
    ASSERT_EQ(c.molds.size(), 4u);

    const MoldRecord& m1 = c.molds[0];
    EXPECT_EQ(m1.name, QStringLiteral("M-1"));
    // With neither a name nor an instanceId in the JSON, moldId supplies both.
    EXPECT_EQ(m1.instanceId, QStringLiteral("M-1"));
    // Without "seq" the number is the element's place in the JSON array, counted from 1.
    EXPECT_EQ(m1.seq, 1);
    // Without "moldCount" the count is the quantity asked for.
    EXPECT_EQ(m1.moldCount, 2);
    EXPECT_EQ(m1.length, 600 * kMm);
    EXPECT_EQ(m1.width, 400 * kMm);
    EXPECT_EQ(m1.height, 300 * kMm);
    EXPECT_EQ(m1.weightKg, 45.5);
    EXPECT_EQ(m1.material, QStringLiteral("PE"));
    EXPECT_EQ(m1.colorRgb, 255);
    EXPECT_FALSE(m1.round);
    EXPECT_EQ(m1.partsPerCycle, 1);

    const MoldRecord& drum = c.molds[1];
    EXPECT_EQ(drum.name, QStringLiteral("Drum"));
    EXPECT_EQ(drum.instanceId, QStringLiteral("D-7"));
    EXPECT_EQ(drum.seq, 9);
    // A given count above the quantity stands: 4 molds exist and 1 is to be placed.
    EXPECT_EQ(drum.moldCount, 4);
    EXPECT_TRUE(drum.round);
    // The diameter wins over the footprintXMm of 500 and sets both sides.
    EXPECT_EQ(drum.length, 600 * kMm);
    EXPECT_EQ(drum.width, 600 * kMm);
    // -1 marks a mold whose JSON gives no colour; 0 would be black in an RGB value.
    EXPECT_EQ(drum.colorRgb, -1);

    const MoldRecord& cyl = c.molds[2];
    // With no name and no moldId a fixed name stands in, and the refusal messages below use the
    // same one.
    EXPECT_EQ(cyl.name, QStringLiteral("Mold"));
    EXPECT_EQ(cyl.seq, 4);  // skipped elements count
    EXPECT_EQ(cyl.moldCount, 3);  // raised to the quantity
    // The shape text makes the mold round even though qCircleFootprint says false.
    EXPECT_TRUE(cyl.round);
    // A round mold given as 500 by 550 takes the larger side as its diameter, so both sides become
    // 550.
    EXPECT_EQ(cyl.length, 550 * kMm);
    EXPECT_EQ(cyl.width, 550 * kMm);
    // The flag is only carried along: an unavailable mold is still read, with its quantity of 3.
    EXPECT_FALSE(cyl.qAvailable);
    EXPECT_TRUE(c.molds[3].round);
    // The sixth element is the fourth one kept; its number still follows the JSON array, not the
    // list of kept molds.
    EXPECT_EQ(c.molds[3].seq, 6);
}

TEST(HandoffCase, Clearances)
{
    HandoffCase c;
    QString message;
    ASSERT_TRUE(
        Read(R"({"clearanceMinMm": -5, "clearanceTargetMm": 100, "arm": )" + kArm + ", " + kMolds + "}", c,
             message));
    // A negative minimum is raised to 0, while the target of 100 is already above it and stays.
    EXPECT_EQ(c.options.clearanceMin, 0);
    EXPECT_EQ(c.options.clearanceTarget, 100 * kMm);
    ASSERT_TRUE(
        Read(R"({"clearanceMinMm": 200, "clearanceTargetMm": 150, "arm": )" + kArm + ", " + kMolds + "}", c,
             message));
    EXPECT_EQ(c.options.clearanceMin, 200 * kMm);
    // A target below the minimum is raised to it, so 150 becomes 200 and the target does not end
    // up under the minimum.
    EXPECT_EQ(c.options.clearanceTarget, 200 * kMm);
    // Defaults: the base rules' minimum (at least 0) and the larger of minimum and target.
    SolveOptions base = English();
    base.clearanceMin = 80 * kMm;
    base.clearanceTarget = 50 * kMm;
    // The text starts with a UTF-8 byte order mark, which the parse has to skip.
    ASSERT_TRUE(Read("\xEF\xBB\xBF{\"arm\": " + kArm + ", " + kMolds + "}", c, message, base));
    EXPECT_EQ(c.options.clearanceMin, 80 * kMm);
    EXPECT_EQ(c.options.clearanceTarget, 80 * kMm);
    // The name used when the JSON has no layoutId.
    EXPECT_EQ(c.layoutName, QStringLiteral("Scheduler arm-cycle layout"));
    EXPECT_FALSE(c.options.qUsePolarRings);
}

TEST(HandoffCase, FailureMessages)
{
    // "ARM" stands for a plannable arm and "$" for a plannable mold's sizes and weight.
    struct Case {
        // The handoff text, with its placeholders still in it; it is also printed when a case
        // fails.
        const char* json;
        const char* message;
    };
    // The expected texts also fix the order of checks. A mold with 1000 copies and no sizes is
    // refused for its copies, and 999.5 for being above the bound, not for its fraction. Copies
    // are added up over the whole array: 500 + 0 + 499 reaches 999, and the last mold's single
    // copy goes past it. Where a mold has both a name and a moldId, the message uses the name.
    const Case cases[] = {
        {"{not json", "Scheduler layout handoff is not valid JSON."},
        {"[1, 2]", "Scheduler layout handoff is not valid JSON."},
        {R"({"molds": [{"qty": 1, $}]})", "Scheduler layout handoff is missing arm geometry."},
        {R"({"arm": 5, "molds": [{"qty": 1, $}]})", "Scheduler layout handoff is missing arm geometry."},
        {R"({"arm": ARM})", "Scheduler layout handoff is missing mold quantities."},
        {R"({"arm": ARM, "molds": []})", "Scheduler layout handoff is missing mold quantities."},
        {R"({"arm": ARM, "molds": [{"qty": 0}, {"moldId": "no qty"}]})",
         "Scheduler layout handoff has no positive mold quantity."},
        {R"({"arm": ARM, "molds": [{"qty": 1, $}, 7]})",
         "Scheduler layout handoff: element 2 of \"molds\" is 7; a mold object is expected."},
        // Above the bound per mold, named by the mold the window would show.
        {R"({"arm": ARM, "molds": [{"qty": 1, $}, {"moldId": "DRUM-200", "qty": 1000}]})",
         "Scheduler layout handoff asks for 1000 copies of mold \"DRUM-200\"; at most 999 per mold are "
         "accepted."},
        {R"({"arm": ARM, "molds": [{"moldId": "B", "name": "Fish bin", "qty": 100000}]})",
         "Scheduler layout handoff asks for 100000 copies of mold \"Fish bin\"; at most 999 per mold are "
         "accepted."},
        {R"({"arm": ARM, "molds": [{"qty": 2147483647}]})",
         "Scheduler layout handoff asks for 2147483647 copies of mold \"Mold\"; at most 999 per mold are "
         "accepted."},
        {R"({"arm": ARM, "molds": [{"qty": 1e12}]})",
         "Scheduler layout handoff asks for 1000000000000 copies of mold \"Mold\"; at most 999 per mold are "
         "accepted."},
        {R"({"arm": ARM, "molds": [{"qty": 999.5}]})",
         "Scheduler layout handoff asks for 999.5 copies of mold \"Mold\"; at most 999 per mold are "
         "accepted."},
        {R"({"arm": ARM, "molds": [{"qty": 500, $}, {"qty": 0}, {"qty": 499, $}, {"name": "Last", "qty": 1, $}]})",
         "Scheduler layout handoff asks for 1000 copies in all; at most 999 are accepted (mold \"Last\" "
         "takes the "
         "total past them)."},
        // A quantity that is no whole number of copies no longer drops its mold in silence.
        {R"({"arm": ARM, "molds": [{"qty": 2, $}, {"moldId": "HALF", "qty": 1.5, $}]})",
         "Scheduler layout handoff: \"qty\" of mold \"HALF\" is 1.5; a whole number of copies is expected."},
        {R"({"arm": ARM, "molds": [{"moldId": "TEXT", "qty": "3", $}]})",
         "Scheduler layout handoff: \"qty\" of mold \"TEXT\" is \"3\"; a whole number of copies is "
         "expected."},
        {R"({"arm": ARM, "molds": [{"qty": 1, $}, {"name": "Bin", "qty": -1, $}]})",
         "Scheduler layout handoff: \"qty\" of mold \"Bin\" is -1; a whole number of copies is expected."},
        {R"({"arm": ARM, "molds": [{"qty": null, $}]})",
         "Scheduler layout handoff: \"qty\" of mold \"Mold\" is null; a whole number of copies is expected."},
        // Arms and molds that cannot be planned.
        {R"({"arm": {}, "molds": [{"qty": 1, $}]})",
         "Scheduler layout handoff: the arm has no spider diameter (\"spiderDiameterMm\" above 0)."},
        {R"({"arm": {"spiderDiameterMm": 0, "rotationEnvelopeDiameterMm": 3000}, "molds": [{"qty": 1, $}]})",
         "Scheduler layout handoff: the arm has no spider diameter (\"spiderDiameterMm\" above 0)."},
        {R"({"arm": {"armType": "Offset Arm", "spiderDiameterMm": 2000, "rotationEnvelopeDiameterMm": 3000,
            "offsetVertDiameterMm": 2800}, "molds": [{"qty": 1, $}]})",
         "Scheduler layout handoff: \"offsetVertDiameterMm\" of the arm is 2800 mm and "
         "\"rotationEnvelopeDiameterMm\" 3000 mm; an offset arm has one vertical envelope, so give one of "
         "them or both alike."},
        {R"({"arm": ARM, "molds": [{"moldId": "FLAT", "qty": 1, "footprintXMm": 500, "heightMm": 400,
            "weightKg": 20}]})",
         "Scheduler layout handoff: mold \"FLAT\" has no footprint (\"footprintXMm\" and \"footprintZMm\", "
         "or "
         "\"diameterMm\", above 0)."},
        {R"({"arm": ARM, "molds": [{"moldId": "LOW", "qty": 1, "diameterMm": 500, "weightKg": 20}]})",
         "Scheduler layout handoff: mold \"LOW\" has no height (\"heightMm\" above 0)."},
        {R"({"arm": ARM, "molds": [{"moldId": "AIR", "qty": 1, "diameterMm": 500, "heightMm": 400}]})",
         "Scheduler layout handoff: mold \"AIR\" has no weight (\"weightKg\" above 0)."},
        {R"({"arm": ARM, "molds": [{"moldId": "UP", "qty": 1, "diameterMm": 500, "heightMm": 400,
            "weightKg": -3}]})",
         "Scheduler layout handoff: \"weightKg\" of mold \"UP\" is -3; a weight above 0 kg is expected."},
        {R"({"arm": ARM, "molds": [{"moldId": "UP", "qty": 1, "diameterMm": 500, "heightMm": 400,
            "weightKg": "40"}]})",
         "Scheduler layout handoff: \"weightKg\" of mold \"UP\" is \"40\"; a weight above 0 kg is expected."},
    };
    for (const Case& c : cases) {
        QByteArray json(c.json);
        // The replacement is case-sensitive, so the key "arm" is left alone. It changes every
        // match in the text, so a new case must not use "ARM" or "$" for something else, such as
        // inside a mold's name.
        json.replace("ARM", kArm).replace("$", kMoldSizes);
        HandoffCase out;
        // A marker value: if the parser filled the case while reading, a later refusal would leave
        // the caller with half a handoff, and the last check would see the name changed.
        out.layoutName = QStringLiteral("untouched");
        QString message;
        EXPECT_FALSE(ParseHandoffCase(json, English(), out, message)) << c.json;
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.json;
        EXPECT_EQ(out.layoutName, QStringLiteral("untouched"));
    }
}

}  // namespace
