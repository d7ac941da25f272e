// "Calcula Indicador" as a value: the level taken from the map's first
// layer, the refusals (found before anything changes), the level and year
// lists of the indicator window with their preselection, and the level's
// main table that becomes the current data set.
#pragma once
#include "common/LevelEntry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace census {

struct IndicatorEntryInputs {
    std::optional<QString> firstLayer; // the identify list's first entry; none when empty
    int unitCount = 0;                 // items of the painted table
    QString baseFileName;              // the current table
    QString levelBaseName;             // the level's main table
    QString appDir;
    QStringList catalogueFiles;       // the indicator window's file list, in its order
    std::optional<QStringList> years; // none: codigo_ano.txt missing or unreadable
};

struct IndicatorEntryPlan {
    QString refusal; // empty when the entry goes on
    LevelList levels;
    int levelIndex = -1;
    QStringList years;
    int yearIndex = -1;
    QString geoFileName; // the level key the indicator is built on
    QString levelBaseName;
    TableNames main;
};

// The refusals in their order: no layer on the map, a Brazil level other
// than the municipalities, a table of one item, the Federal District, no
// indicator dictionary <appDir>\ind_<level>.txt, no year codes. The file
// test looks at the disk.
IndicatorEntryPlan PlanIndicatorEntry(const IndicatorEntryInputs& in, const NameLookup& lookup);

} // namespace census
