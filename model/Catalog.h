#pragma once
// The masterdata catalog a solve request reads: arm, machine and mold tables with name indexes.

#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// Keys are compared code unit by code unit (QString's operator<); the empty text is never a key.
// Every index maps a key to the first entry that carried it.

struct CatalogMoldTable {
    std::vector<MoldRecord> molds;  // position = mold id (iHvMold)
    std::map<QString, std::int32_t> idIndex;
    std::map<QString, std::int32_t> nameIndex;
    std::map<QString, std::vector<std::int32_t>> nameGroups;
};

struct CatalogArmTable {
    std::vector<ArmModel> arms;
    std::map<QString, std::int32_t> displayNameIndex;
};

struct MachineArmSlot {
    QString name;
    std::int32_t slotNumber = 0;
    std::int32_t armIndex = 0;
    bool enabled = false;

    bool operator==(const MachineArmSlot&) const = default;
};

struct CatalogMachine {
    std::int32_t id = 0;
    QString name;
    bool enabled = false;
    std::vector<MachineArmSlot> armSlots;  // "slots" is a Qt keyword macro

    bool operator==(const CatalogMachine&) const = default;
};

struct CatalogMachineTable {
    std::vector<CatalogMachine> machines;  // position = machine id of a request
    std::map<QString, std::int32_t> nameIndex;
};

struct MasterdataCatalog {
    CatalogMoldTable molds;
    CatalogArmTable arms;
    CatalogMachineTable machines;
};

// The process-wide catalog: empty, never filled; used by request entry points without a catalog.
MasterdataCatalog& ProcessMasterdataCatalog();

// Adding (each returns the new entry's position).
std::int32_t AddArm(CatalogArmTable& table, const ArmModel& arm);
std::int32_t AddMachine(CatalogMachineTable& table, const CatalogMachine& machine);
std::int32_t AddMold(CatalogMoldTable& table, const MoldRecord& mold);
std::int32_t AddArm(MasterdataCatalog& catalog, const ArmModel& arm);
std::int32_t AddMachine(MasterdataCatalog& catalog, const CatalogMachine& machine);
std::int32_t AddMold(MasterdataCatalog& catalog, const MoldRecord& mold);

// The mold's name ("HvMold" when empty), "-", k + 1.
QString MoldInstanceName(const MoldRecord& mold, std::uint32_t k);

// Lookups by position: nullptr when out of range.
const CatalogMachine* GetMachine(const CatalogMachineTable& table, std::int32_t id);
const ArmModel* GetArm(const CatalogArmTable& table, std::int32_t index);
const MoldRecord* GetMold(const CatalogMoldTable& table, std::int32_t id);
const CatalogMachine* GetMachine(const MasterdataCatalog& catalog, std::int32_t id);
const ArmModel* GetArm(const MasterdataCatalog& catalog, std::int32_t index);
const MoldRecord* GetMold(const MasterdataCatalog& catalog, std::int32_t id);

// Counts, emptiness, range test, unchecked access.
std::int32_t TableCount(const CatalogArmTable& table);
std::int32_t TableCount(const CatalogMachineTable& table);
std::int32_t TableCount(const CatalogMoldTable& table);
bool TableIsEmpty(const CatalogArmTable& table);
bool TableIsEmpty(const CatalogMachineTable& table);
bool TableIsEmpty(const CatalogMoldTable& table);
bool TableHasIndex(const CatalogArmTable& table, std::int32_t index);
bool TableHasIndex(const CatalogMachineTable& table, std::int32_t index);
bool TableHasIndex(const CatalogMoldTable& table, std::int32_t index);
const ArmModel& ArmAt(const CatalogArmTable& table, std::int32_t index);  // caller checks range
const CatalogMachine& MachineAt(const CatalogMachineTable& table, std::int32_t index);  // caller checks range
const MoldRecord& MoldAt(const CatalogMoldTable& table, std::int32_t index);  // caller checks range

bool IsCatalogEmpty(const MasterdataCatalog& catalog);
void ClearCatalog(MasterdataCatalog& catalog);
void DestroyMasterdataCatalog(MasterdataCatalog& catalog);  // releases every list and index

// Lookups by key: -1 or nullptr when absent.
std::int32_t FindArmIndex(const CatalogArmTable& table, const QString& displayName);
std::int32_t FindMachineIndex(const CatalogMachineTable& table, const QString& name);
std::int32_t FindMoldIndex(const CatalogMoldTable& table, const QString& instanceId);
const CatalogMachine* FindMachineByName(const CatalogMachineTable& table, const QString& name);
const MoldRecord* FindMoldByName(const CatalogMoldTable& table, const QString& name);
std::vector<std::int32_t> MoldNameGroup(const CatalogMoldTable& table, const QString& name);
std::int32_t AvailableMoldCount(const CatalogMoldTable& table, const QString& name);

// The texts the tables index an entry by.
QString CatalogArmKey(const ArmModel& arm);  // ArmDisplayName
QString CatalogMachineKey(const CatalogMachine& machine);
QString CatalogMoldNameKey(const MoldRecord& mold);
QString CatalogMoldIdKey(const MoldRecord& mold);

std::int32_t MachineSlotCount(const CatalogMachine& machine);
const MachineArmSlot* FindMachineSlot(const CatalogMachine& machine, const QString& name);

// Bulk replace and reindex.
void ReplaceArms(CatalogArmTable& table, const std::vector<ArmModel>& arms);
void ReplaceMachines(CatalogMachineTable& table, const std::vector<CatalogMachine>& machines);
void ReplaceMolds(CatalogMoldTable& table, const std::vector<MoldRecord>& molds);
void ReindexArms(CatalogArmTable& table);
void ReindexMachines(CatalogMachineTable& table);
void ReindexMolds(CatalogMoldTable& table);

// One entry per physical copy (at least one); returns the first new position.
std::int32_t AddMoldCopies(CatalogMoldTable& table, const MoldRecord& mold);
