// The demo's census-sector descriptions and municipality profiles: the
// territorial table of a sector level, the per-state description tables,
// and for a municipality its photos, history text and statistical map.
#pragma once
#include <QString>

#include <vector>

namespace demo {

struct SectorItem {
    QString code;         // the sector's code (15 digits)
    QString municipality; // the name of its municipality
};

// dtb_<levelKey>.dbf: the sectors of a level, named by their codes.
void writeSectorNameTable(const QString& app, const QString& levelKey,
                          const std::vector<SectorItem>& sectors);
// descr<UF>.dbf and desc<UF>2010.dbf: a description of every sector, some
// with their optional parts marked "NADA" or blank.
void writeSectorDescriptions(const QString& app, const QString& uf, const std::vector<SectorItem>& sectors);
// Perfil\Fotos\<key> (two generated JPEG pictures), Perfil\Historico\<key>
// \Historico.txt and Perfil\Mme\<key>\<key>.pdf (one page from Qt's PDF
// writer). Needs a QGuiApplication.
void writeProfileMedia(const QString& app, const QString& key, const QString& name);

} // namespace demo
