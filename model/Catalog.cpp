/*
 * Keeps the arms, machines and molds in three tables, each a list plus maps from text keys to
 * positions in that list. A position serves as the id: the Add functions return it, the Find
 * functions look it up by key or give -1, and the Get functions turn it into a pointer or nullptr.
 * Duplicate keys stay in the list but the map keeps the first, while molds also have groups that
 * hold every position of a name. Code that changes a list directly must call the matching Reindex
 * function, or lookups go by old keys and positions.
 */
#include "model/Catalog.h"

#include "model/ArmGeometry.h"

#include <utility>

namespace {

template <class Vec>
bool InRange(const Vec& list, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// First entry wins: a key already present keeps its position.
void IndexKey(std::map<QString, std::int32_t>& index, const QString& key, std::int32_t position)
{
    // Entries with an empty key are left out of the map, so they can be reached by position only.
    if (!key.isEmpty())
        index.emplace(key, position);
}

std::int32_t Lookup(const std::map<QString, std::int32_t>& index, const QString& key)
{
    const auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
}

void IndexMold(CatalogMoldTable& table, const MoldRecord& mold, std::int32_t position)
{
    IndexKey(table.idIndex, mold.instanceId, position);
    if (!mold.name.isEmpty()) {
        // The name index keeps just the first mold of a name, while the group gathers all of them
        // in list order.
        table.nameIndex.emplace(mold.name, position);
        table.nameGroups[mold.name].push_back(position);
    }
}

void ClearMoldTable(CatalogMoldTable& table)
{
    table.molds.clear();
    table.idIndex.clear();
    table.nameIndex.clear();
    table.nameGroups.clear();
}

}  // namespace

// Created on the first call and shared by all callers for the rest of the run.
MasterdataCatalog& ProcessMasterdataCatalog()
{
    static MasterdataCatalog catalog;
    return catalog;
}

std::int32_t AddArm(CatalogArmTable& table, const ArmModel& arm)
{
    const auto position = static_cast<std::int32_t>(table.arms.size());
    table.arms.push_back(arm);
    IndexKey(table.displayNameIndex, ArmDisplayName(arm), position);
    return position;
}

std::int32_t AddMachine(CatalogMachineTable& table, const CatalogMachine& machine)
{
    const auto position = static_cast<std::int32_t>(table.machines.size());
    table.machines.push_back(machine);
    IndexKey(table.nameIndex, machine.name, position);
    return position;
}

// A mold without an instance id gets one from its name and the number of molds already in that
// name's group: the third "Cap" becomes "Cap-3". The id has to be set before IndexMold runs, since
// that puts it into the id index.
std::int32_t AddMold(CatalogMoldTable& table, const MoldRecord& mold)
{
    MoldRecord copy = mold;
    if (copy.instanceId.isEmpty()) {
        std::uint32_t k = 0;
        if (!copy.name.isEmpty()) {
            const auto group = table.nameGroups.find(copy.name);
            if (group != table.nameGroups.end())
                k = static_cast<std::uint32_t>(group->second.size());
        }
        copy.instanceId = MoldInstanceName(copy, k);
    }
    const auto position = static_cast<std::int32_t>(table.molds.size());
    table.molds.push_back(std::move(copy));
    // Indexes the stored record, because the local copy has been moved from.
    IndexMold(table, table.molds.back(), position);
    return position;
}

std::int32_t AddArm(MasterdataCatalog& catalog, const ArmModel& arm)
{
    return AddArm(catalog.arms, arm);
}

std::int32_t AddMachine(MasterdataCatalog& catalog, const CatalogMachine& machine)
{
    return AddMachine(catalog.machines, machine);
}

std::int32_t AddMold(MasterdataCatalog& catalog, const MoldRecord& mold)
{
    return AddMold(catalog.molds, mold);
}

// k counts from 0 and the text from 1, so "Cap" with k = 0 gives "Cap-1". Widening k before the
// addition keeps its largest value from wrapping to 0.
QString MoldInstanceName(const MoldRecord& mold, std::uint32_t k)
{
    const QString base = mold.name.isEmpty() ? QStringLiteral("HvMold") : mold.name;
    return base + QLatin1Char('-') + QString::number(static_cast<qulonglong>(k) + 1);
}

// The pointer refers into the table's list, so adding entries or clearing the table can invalidate
// it. The same goes for GetArm and GetMold.
const CatalogMachine* GetMachine(const CatalogMachineTable& table, std::int32_t id)
{
    return InRange(table.machines, id) ? &table.machines[static_cast<std::size_t>(id)] : nullptr;
}

const ArmModel* GetArm(const CatalogArmTable& table, std::int32_t index)
{
    return InRange(table.arms, index) ? &table.arms[static_cast<std::size_t>(index)] : nullptr;
}

const MoldRecord* GetMold(const CatalogMoldTable& table, std::int32_t id)
{
    return InRange(table.molds, id) ? &table.molds[static_cast<std::size_t>(id)] : nullptr;
}

const CatalogMachine* GetMachine(const MasterdataCatalog& catalog, std::int32_t id)
{
    return GetMachine(catalog.machines, id);
}

const ArmModel* GetArm(const MasterdataCatalog& catalog, std::int32_t index)
{
    return GetArm(catalog.arms, index);
}

const MoldRecord* GetMold(const MasterdataCatalog& catalog, std::int32_t id)
{
    return GetMold(catalog.molds, id);
}

std::int32_t TableCount(const CatalogArmTable& table)
{
    return static_cast<std::int32_t>(table.arms.size());
}
std::int32_t TableCount(const CatalogMachineTable& table)
{
    return static_cast<std::int32_t>(table.machines.size());
}
std::int32_t TableCount(const CatalogMoldTable& table)
{
    return static_cast<std::int32_t>(table.molds.size());
}
bool TableIsEmpty(const CatalogArmTable& table)
{
    return table.arms.empty();
}
bool TableIsEmpty(const CatalogMachineTable& table)
{
    return table.machines.empty();
}
bool TableIsEmpty(const CatalogMoldTable& table)
{
    return table.molds.empty();
}
bool TableHasIndex(const CatalogArmTable& table, std::int32_t index)
{
    return InRange(table.arms, index);
}
bool TableHasIndex(const CatalogMachineTable& table, std::int32_t index)
{
    return InRange(table.machines, index);
}
bool TableHasIndex(const CatalogMoldTable& table, std::int32_t index)
{
    return InRange(table.molds, index);
}

// No range check here or in MachineAt and MoldAt: the caller must already know that the index is
// valid, for instance from TableHasIndex. GetArm is the checked way.
const ArmModel& ArmAt(const CatalogArmTable& table, std::int32_t index)
{
    return table.arms[static_cast<std::size_t>(index)];
}

const CatalogMachine& MachineAt(const CatalogMachineTable& table, std::int32_t index)
{
    return table.machines[static_cast<std::size_t>(index)];
}

const MoldRecord& MoldAt(const CatalogMoldTable& table, std::int32_t index)
{
    return table.molds[static_cast<std::size_t>(index)];
}

bool IsCatalogEmpty(const MasterdataCatalog& catalog)
{
    return TableIsEmpty(catalog.molds) && TableIsEmpty(catalog.arms) && TableIsEmpty(catalog.machines);
}

// Lists and indexes are emptied together, since an index left behind would point at positions that
// no longer exist.
void ClearCatalog(MasterdataCatalog& catalog)
{
    ClearMoldTable(catalog.molds);
    catalog.arms.arms.clear();
    catalog.arms.displayNameIndex.clear();
    catalog.machines.machines.clear();
    catalog.machines.nameIndex.clear();
}

// Assigns a fresh catalog, which resets every field; the object itself lives on and can be filled
// again.
void DestroyMasterdataCatalog(MasterdataCatalog& catalog)
{
    catalog = MasterdataCatalog();
}

std::int32_t FindArmIndex(const CatalogArmTable& table, const QString& displayName)
{
    return Lookup(table.displayNameIndex, displayName);
}

std::int32_t FindMachineIndex(const CatalogMachineTable& table, const QString& name)
{
    return Lookup(table.nameIndex, name);
}

std::int32_t FindMoldIndex(const CatalogMoldTable& table, const QString& instanceId)
{
    return Lookup(table.idIndex, instanceId);
}

// An unknown name passes through as -1, which GetMachine turns into nullptr, so no separate check
// is needed. FindMoldByName works the same way and gives the first mold of that name.
const CatalogMachine* FindMachineByName(const CatalogMachineTable& table, const QString& name)
{
    return GetMachine(table, FindMachineIndex(table, name));
}

const MoldRecord* FindMoldByName(const CatalogMoldTable& table, const QString& name)
{
    return GetMold(table, Lookup(table.nameIndex, name));
}

// Returns a copy, so the caller may change the table while walking through the positions; an
// unknown name gives an empty list.
std::vector<std::int32_t> MoldNameGroup(const CatalogMoldTable& table, const QString& name)
{
    const auto it = table.nameGroups.find(name);
    return it == table.nameGroups.end() ? std::vector<std::int32_t>() : it->second;
}

// Counts the molds of the name whose qAvailable is set, not the group's size: three molds with one
// unavailable give 2.
std::int32_t AvailableMoldCount(const CatalogMoldTable& table, const QString& name)
{
    const auto it = table.nameGroups.find(name);
    if (it == table.nameGroups.end())
        return 0;
    std::int32_t count = 0;
    for (const std::int32_t position : it->second) {
        const MoldRecord* mold = GetMold(table, position);
        if (mold && mold->qAvailable)
            ++count;
    }
    return count;
}

// Must stay the same text that AddArm and ReindexArms put into the index, or a key made here won't
// be found by FindArmIndex.
QString CatalogArmKey(const ArmModel& arm)
{
    return ArmDisplayName(arm);
}
QString CatalogMachineKey(const CatalogMachine& machine)
{
    return machine.name;
}
QString CatalogMoldNameKey(const MoldRecord& mold)
{
    return mold.name;
}
QString CatalogMoldIdKey(const MoldRecord& mold)
{
    return mold.instanceId;
}

std::int32_t MachineSlotCount(const CatalogMachine& machine)
{
    return static_cast<std::int32_t>(machine.armSlots.size());
}

// Searches in slot order, so the first of several equal names is found. The pointer refers into
// the machine's own slot list.
const MachineArmSlot* FindMachineSlot(const CatalogMachine& machine, const QString& name)
{
    for (const MachineArmSlot& slot : machine.armSlots) {
        if (slot.name == name)
            return &slot;
    }
    return nullptr;
}

// Rebuilds in list order, so the first of several arms with the same display name wins, just as
// when they were added one by one.
void ReindexArms(CatalogArmTable& table)
{
    table.displayNameIndex.clear();
    for (std::size_t i = 0; i < table.arms.size(); ++i)
        IndexKey(table.displayNameIndex, ArmDisplayName(table.arms[i]), static_cast<std::int32_t>(i));
}

void ReindexMachines(CatalogMachineTable& table)
{
    table.nameIndex.clear();
    for (std::size_t i = 0; i < table.machines.size(); ++i)
        IndexKey(table.nameIndex, table.machines[i].name, static_cast<std::int32_t>(i));
}

// Rebuilds all three mold maps but creates no ids: a mold whose instance id is empty stays out of
// the id index.
void ReindexMolds(CatalogMoldTable& table)
{
    table.idIndex.clear();
    table.nameIndex.clear();
    table.nameGroups.clear();
    for (std::size_t i = 0; i < table.molds.size(); ++i)
        IndexMold(table, table.molds[i], static_cast<std::int32_t>(i));
}

void ReplaceArms(CatalogArmTable& table, const std::vector<ArmModel>& arms)
{
    // When the caller passes the table's own list, the copy is skipped and only the index is
    // rebuilt.
    if (&table.arms != &arms)
        table.arms = arms;
    ReindexArms(table);
}

void ReplaceMachines(CatalogMachineTable& table, const std::vector<CatalogMachine>& machines)
{
    if (&table.machines != &machines)
        table.machines = machines;
    ReindexMachines(table);
}

// Refills the table through AddMold and numbers molds without an id by their place among those of
// the same name. The count includes molds that bring their own id: "Cap" with id "X" followed by
// "Cap" without one gives "X" and "Cap-2". Nameless molds are counted here too, because AddMold
// has no group to count them by.
void ReplaceMolds(CatalogMoldTable& table, const std::vector<MoldRecord>& molds)
{
    // Copy first: the list may be the table's own.
    const std::vector<MoldRecord> source = molds;
    ClearMoldTable(table);
    table.molds.reserve(source.size());
    std::map<QString, std::uint32_t> seen;  // the empty name counts nameless molds
    for (const MoldRecord& mold : source) {
        // A name seen for the first time starts at 0; the reference lets the increment at the end
        // of the loop update the map.
        std::uint32_t& k = seen[mold.name];
        if (mold.instanceId.isEmpty()) {
            MoldRecord named = mold;
            named.instanceId = MoldInstanceName(mold, k);
            AddMold(table, named);
        } else {
            AddMold(table, mold);
        }
        ++k;
    }
}

// Adds one record per physical mold and returns the position of the first; the rest follow
// directly. A moldCount of 3 on "Cap" gives "Cap-1" to "Cap-3", while 1, 0 or a negative count
// gives a single copy. The given instance id is replaced, and each copy is marked available
// whatever the source says.
std::int32_t AddMoldCopies(CatalogMoldTable& table, const MoldRecord& mold)
{
    const std::int32_t n = mold.moldCount > 1 ? mold.moldCount : 1;
    const auto first = static_cast<std::int32_t>(table.molds.size());
    for (std::int32_t i = 0; i < n; ++i) {
        MoldRecord copy = mold;
        copy.instanceId = MoldInstanceName(mold, static_cast<std::uint32_t>(i));
        copy.qAvailable = true;
        // A positive moldCount is kept on every copy, so each still tells the size of its set;
        // otherwise it becomes 1.
        if (mold.moldCount <= 0)
            copy.moldCount = n;
        AddMold(table, copy);
    }
    return first;
}
