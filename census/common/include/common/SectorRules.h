// The rules of the census-sector tools: which level files refuse the sector
// map and the sector description, which description table holds a sector,
// and the text a description shows.
#pragma once
#include <QString>
#include <QStringList>

namespace census {

// The sector-map tool ("visualiza mapa do setor censitário urbano") is
// refused on this level file.
bool SectorMapRefused(const QString& geoFileName);
// The sector-description tool is refused on this level file.
bool SectorDescriptionRefused(const QString& geoFileName);
// A census-2000 sector file: first character "1" to "9" and seven
// characters, or "R" or "A" as its eighth of eight.
bool IsSectorFile2000(const QString& geoFileName);

// A census-2010 sector file: "X" as eighth character or "U2010", "R2010",
// "E2010" from the eighth; with `yToo` also "Y" as eighth character.
bool IsSector2010File(const QString& geoFileName, bool yToo);
// The description table of a sector: "desc" + UF + "2010.dbf" for 2010
// files, else "descr" + UF + ".dbf"; UF is the code's first two characters.
QString DescriptionTableName(const QString& geoFileName, const QString& sectorCode, bool yToo);
// The description's item list names sectors by the level's prefix: a
// level file named by a code (first character "1" to "9") of seven
// characters or with "R" as eighth character.
bool SectorListUsesPrefix(const QString& geoFileName);
// A description field that counts as empty: blank, "NADA" at position 1, 2,
// 4 or 5, or four leading blanks.
bool IsEmptyDescriptionField(const QString& text);

// The fields of one description record after the code: the start and end
// point, the perimeter, the inner sectors, the rural agglomerations.
struct SectorDescription {
    QString points, perimeter, innerSectors, agglomerations;
};
// The memo lines of a description; the first empty field after the start
// and end point ends it.
QStringList SectorDescriptionLines(const QString& code, const SectorDescription& d);

} // namespace census
