#pragma once
// A large masterdata made from the bundled sample: its product rows again and again, each copy
// with its sizes scaled and its name numbered, until the product sheet holds the asked number of
// molds (written with /usr/bin/python3 and openpyxl). The first 13 rows stay the sample's.

#include <QString>

inline const QString kSampleMasterdata = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");

// Writes the workbook to `path` (a script beside it); false when python3 or openpyxl failed.
bool GrowMasterdata(const QString& path, int molds);
