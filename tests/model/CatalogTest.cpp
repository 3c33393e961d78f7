/*
 * Exercises the in-memory tables of molds, arms and machines and the catalog that joins them.
 * Adding a record returns its position, and lookups by id, name or display name lead back to that
 * position, with -1 or a null pointer for a miss. When several records share a key, the first one
 * keeps it. The indexes live beside the records, so editing a record in place calls for a reindex
 * before lookups agree again. Links between tables, such as a machine slot's arm, are positions
 * too.
 */
#include "model/ArmGeometry.h"
#include "model/Catalog.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

namespace {

// An empty instanceId asks the table to generate one from the name and a running number; a given
// one is kept.
MoldRecord Mold(const char* name, const char* instanceId = "")
{
    MoldRecord m;
    m.name = QString::fromUtf8(name);
    m.instanceId = QString::fromUtf8(instanceId);
    return m;
}

TEST(CatalogMolds, InstanceNamesAndIndexes)
{
    CatalogMoldTable table;
    EXPECT_EQ(AddMold(table, Mold("P")), 0);
    EXPECT_EQ(AddMold(table, Mold("P")), 1);
    EXPECT_EQ(AddMold(table, Mold("V")), 2);
    EXPECT_EQ(AddMold(table, Mold("")), 3);
    EXPECT_EQ(AddMold(table, Mold("")), 4);
    EXPECT_EQ(table.molds[0].instanceId, QStringLiteral("P-1"));
    EXPECT_EQ(table.molds[1].instanceId, QStringLiteral("P-2"));
    EXPECT_EQ(table.molds[2].instanceId, QStringLiteral("V-1"));
    // The empty name never has a group, so every nameless mold is number 1.
    EXPECT_EQ(table.molds[3].instanceId, QStringLiteral("HvMold-1"));
    EXPECT_EQ(table.molds[4].instanceId, QStringLiteral("HvMold-1"));
    EXPECT_EQ(table.nameIndex.at(QStringLiteral("P")), 0);
    EXPECT_EQ(table.nameGroups.at(QStringLiteral("P")), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(table.nameIndex.count(QString()), 0u);
    // Two molds now carry this id, and the lookup gives the earlier one.
    EXPECT_EQ(FindMoldIndex(table, QStringLiteral("HvMold-1")), 3);
    EXPECT_EQ(FindMoldIndex(table, QStringLiteral("p-1")), -1);  // case matters
    EXPECT_EQ(MoldNameGroup(table, QStringLiteral("P")), (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(MoldNameGroup(table, QStringLiteral("Q")).empty());
    EXPECT_EQ(FindMoldByName(table, QStringLiteral("V")), &table.molds[2]);
    EXPECT_EQ(FindMoldByName(table, QStringLiteral("W")), nullptr);
}

TEST(CatalogMolds, GivenInstanceIdsFirstWins)
{
    CatalogMoldTable table;
    AddMold(table, Mold("A", "X-9"));
    // A duplicate id is neither refused nor renamed: the record is stored at position 1, but a
    // search by id still reaches position 0. The second one can be reached only by its position or
    // name.
    const std::int32_t second = AddMold(table, Mold("B", "X-9"));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(table.molds[1].instanceId, QStringLiteral("X-9"));
    EXPECT_EQ(FindMoldIndex(table, QStringLiteral("X-9")), 0);
    EXPECT_EQ(CatalogMoldIdKey(table.molds[1]), QStringLiteral("X-9"));
}

TEST(CatalogMolds, PositionLookupsAndAvailability)
{
    CatalogMoldTable table;
    MoldRecord p = Mold("P");
    AddMold(table, p);
    // The same source is added twice with a different flag, so the group P has two members and
    // only one counts as available.
    p.qAvailable = false;
    AddMold(table, p);
    EXPECT_EQ(GetMold(table, -1), nullptr);
    EXPECT_EQ(GetMold(table, 2), nullptr);
    // The pointer refers to the stored record itself, not to a copy.
    EXPECT_EQ(GetMold(table, 1), &table.molds[1]);
    EXPECT_TRUE(TableHasIndex(table, 1));
    EXPECT_FALSE(TableHasIndex(table, 2));
    EXPECT_EQ(TableCount(table), 2);
    EXPECT_EQ(AvailableMoldCount(table, QStringLiteral("P")), 1);
    EXPECT_EQ(AvailableMoldCount(table, QStringLiteral("Z")), 0);
    // The catalog keeps copies: changing the source changes nothing inside.
    p.name = QStringLiteral("changed");
    EXPECT_EQ(MoldAt(table, 1).name, QStringLiteral("P"));
}

TEST(CatalogMolds, AddMoldCopies)
{
    CatalogMoldTable table;
    // The source carries an id and an unavailable flag to show that neither survives: each copy
    // gets a generated id and starts out available.
    MoldRecord p = Mold("P", "ignored");
    p.moldCount = 3;
    p.qAvailable = false;
    // The result is the position of the first copy. A moldCount of 3 gives three records, and each
    // of them still says 3.
    EXPECT_EQ(AddMoldCopies(table, p), 0);
    ASSERT_EQ(table.molds.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table.molds[i].instanceId, QStringLiteral("P-%1").arg(i + 1));
        EXPECT_TRUE(table.molds[i].qAvailable);
        EXPECT_EQ(table.molds[i].moldCount, 3);
    }
    MoldRecord q = Mold("Q");
    // A count of zero still adds one record, and its stored count is raised to 1.
    q.moldCount = 0;
    EXPECT_EQ(AddMoldCopies(table, q), 3);
    ASSERT_EQ(table.molds.size(), 4u);
    EXPECT_EQ(table.molds[3].instanceId, QStringLiteral("Q-1"));
    EXPECT_EQ(table.molds[3].moldCount, 1);
}

TEST(CatalogMolds, ReplaceAndReindex)
{
    CatalogMoldTable table;
    AddMold(table, Mold("old"));
    // ReplaceMolds numbers by place within the whole list, so the mold with the id "given" uses up
    // number 1 of the nameless ones. AddMold differs, giving each nameless mold number 1.
    std::vector<MoldRecord> list = {Mold("P"), Mold("", "given"), Mold("P"), Mold(""), Mold("")};
    ReplaceMolds(table, list);
    ASSERT_EQ(table.molds.size(), 5u);
    EXPECT_EQ(table.molds[0].instanceId, QStringLiteral("P-1"));
    EXPECT_EQ(table.molds[1].instanceId, QStringLiteral("given"));
    EXPECT_EQ(table.molds[2].instanceId, QStringLiteral("P-2"));
    // Nameless molds are counted among themselves, including the one with an id.
    EXPECT_EQ(table.molds[3].instanceId, QStringLiteral("HvMold-2"));
    EXPECT_EQ(table.molds[4].instanceId, QStringLiteral("HvMold-3"));
    EXPECT_EQ(FindMoldIndex(table, QStringLiteral("old-1")), -1);

    // Replacing with the table's own list is safe.
    ReplaceMolds(table, table.molds);
    // The ids were filled in by the first replacement, so the second finds them set and keeps
    // them.
    EXPECT_EQ(table.molds.size(), 5u);
    EXPECT_EQ(FindMoldIndex(table, QStringLiteral("P-2")), 2);

    // Writing to the records directly leaves the indexes stale. ReindexMolds rebuilds them from
    // the records as they stand, so P keeps only position 2 and the cleared id P-1 is no longer
    // found.
    table.molds[0].name = QStringLiteral("R");
    table.molds[0].instanceId.clear();
    ReindexMolds(table);
    EXPECT_EQ(table.nameIndex.at(QStringLiteral("R")), 0);
    EXPECT_EQ(table.nameGroups.at(QStringLiteral("P")), (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(table.molds[0].instanceId.isEmpty());  // reindexing fills nothing in
    EXPECT_EQ(FindMoldIndex(table, QStringLiteral("P-1")), -1);
}

// Both diameters are parameters because the display name depends on them: the kind is appended
// only when the arm has both a straight and an offset spider.
ArmModel Arm(const char* model, ArmKind kind, Length straight, Length offset)
{
    ArmModel arm;
    arm.model = QString::fromUtf8(model);
    arm.kind = kind;
    arm.straightSpiderDiameter = straight;
    arm.offsetSpiderDiameter = offset;
    return arm;
}

TEST(CatalogArms, DisplayNameKeys)
{
    CatalogArmTable table;
    // M1 has both spiders, so its two kinds get separate keys. M2 has no offset spider, so its two
    // records share the plain key and position 2 keeps it. The arm without a model is stored but
    // gets no key, which leaves three keys for five arms.
    EXPECT_EQ(AddArm(table, Arm("M1", ArmKind::Straight, 2000000, 1500000)), 0);
    EXPECT_EQ(AddArm(table, Arm("M1", ArmKind::Offset, 2000000, 1500000)), 1);
    EXPECT_EQ(AddArm(table, Arm("M2", ArmKind::Straight, 2000000, 0)), 2);
    EXPECT_EQ(AddArm(table, Arm("M2", ArmKind::Straight, 1000000, 0)), 3);
    EXPECT_EQ(AddArm(table, Arm("", ArmKind::Straight, 0, 0)), 4);
    EXPECT_EQ(FindArmIndex(table, QStringLiteral("M1 [Straight]")), 0);
    EXPECT_EQ(FindArmIndex(table, QStringLiteral("M1 [OffsetArm]")), 1);
    EXPECT_EQ(FindArmIndex(table, QStringLiteral("M2")), 2);
    EXPECT_EQ(FindArmIndex(table, QStringLiteral("M1")), -1);
    EXPECT_EQ(table.displayNameIndex.size(), 3u);
    EXPECT_EQ(CatalogArmKey(table.arms[1]), QStringLiteral("M1 [OffsetArm]"));
    EXPECT_EQ(GetArm(table, 5), nullptr);
    EXPECT_EQ(GetArm(table, 3)->straightSpiderDiameter, 1000000);

    // The kinds differ, but with an offset diameter of 0 both arms are keyed as plain "N", and the
    // first wins.
    ReplaceArms(table, {Arm("N", ArmKind::Straight, 1, 0), Arm("N", ArmKind::Offset, 1, 0)});
    EXPECT_EQ(TableCount(table), 2);
    EXPECT_EQ(FindArmIndex(table, QStringLiteral("N")), 0);
    EXPECT_EQ(FindArmIndex(table, QStringLiteral("M2")), -1);
}

TEST(CatalogMachines, BridgeShapedCatalog)
{
    MasterdataCatalog catalog;
    EXPECT_TRUE(IsCatalogEmpty(catalog));
    const std::int32_t armIndex = AddArm(catalog, Arm("M", ArmKind::Straight, 2000000, 0));
    CatalogMachine machine;
    machine.id = 0;
    machine.name = QStringLiteral("PageLayoutMachine");
    machine.enabled = true;
    // The slot stores the arm's position in the arm table, so the arm has to be added before the
    // machine that refers to it.
    machine.armSlots.push_back(MachineArmSlot{QStringLiteral("A"), 0, armIndex, true});
    EXPECT_EQ(armIndex, 0);
    EXPECT_EQ(AddMachine(catalog, machine), 0);
    // A repeated machine name is accepted as well; the name lookup stays with the first.
    EXPECT_EQ(AddMachine(catalog, machine), 1);
    EXPECT_EQ(FindMachineIndex(catalog.machines, QStringLiteral("PageLayoutMachine")), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AddMold(catalog, Mold("P")), i);
    EXPECT_FALSE(IsCatalogEmpty(catalog));

    const CatalogMachine* found = GetMachine(catalog, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(MachineSlotCount(*found), 1);
    const MachineArmSlot* slot = FindMachineSlot(*found, QStringLiteral("A"));
    ASSERT_NE(slot, nullptr);
    // This follows the whole path from machine to slot to arm position to the stored arm.
    EXPECT_EQ(GetArm(catalog, slot->armIndex), &catalog.arms.arms[0]);
    EXPECT_EQ(FindMachineSlot(*found, QStringLiteral("a")), nullptr);
    EXPECT_EQ(GetMachine(catalog, 2), nullptr);
    EXPECT_EQ(GetMachine(catalog, -1), nullptr);
    EXPECT_EQ(GetMold(catalog, 2)->instanceId, QStringLiteral("P-3"));
    EXPECT_EQ(FindMachineByName(catalog.machines, QStringLiteral("PageLayoutMachine")),
              &catalog.machines.machines[0]);

    // Clearing drops the indexes and name groups along with the records, so the next P is numbered
    // from 1 again.
    ClearCatalog(catalog);
    EXPECT_TRUE(IsCatalogEmpty(catalog));
    EXPECT_EQ(FindMoldIndex(catalog.molds, QStringLiteral("P-1")), -1);
    EXPECT_EQ(AddMold(catalog, Mold("P")), 0);
    EXPECT_EQ(catalog.molds.molds[0].instanceId, QStringLiteral("P-1"));
    DestroyMasterdataCatalog(catalog);
    EXPECT_TRUE(IsCatalogEmpty(catalog));
    EXPECT_TRUE(IsCatalogEmpty(ProcessMasterdataCatalog()));
}

TEST(CatalogMachines, ReplaceAndReindexFirstWins)
{
    CatalogMachineTable table;
    CatalogMachine a;
    a.name = QStringLiteral("K");
    CatalogMachine b = a;
    b.id = 7;
    // Three machines give one key: the two named K share it, and the nameless one is not indexed.
    ReplaceMachines(table, {a, b, CatalogMachine{}});
    EXPECT_EQ(FindMachineIndex(table, QStringLiteral("K")), 0);
    EXPECT_EQ(table.nameIndex.size(), 1u);
    // Once the first machine is renamed and the table reindexed, the second K becomes the one
    // found.
    table.machines[0].name = QStringLiteral("L");
    ReindexMachines(table);
    EXPECT_EQ(FindMachineIndex(table, QStringLiteral("K")), 1);
    EXPECT_EQ(FindMachineIndex(table, QStringLiteral("L")), 0);
}

}  // namespace
