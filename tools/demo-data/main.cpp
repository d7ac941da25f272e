// demo-data: writes a complete, synthetic application folder of the census
// program with its data folders.
//
//   demo-data <folder> [--setores] [--seed N] [--cell DEGREES]
//
// --setores adds the census-sector level at national scale (about 300,000
// sectors) for benchmarks. The folder must not exist yet or be empty.
#include "geography.h"
#include "profile.h"
#include "units.h"
#include "video.h"
#include "writer.h"

#include <f1book/files.h>
#include <f1book/sheet.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

using namespace demo;

namespace {

// ---- Data sets -------------------------------------------------------------------

std::vector<Field> dataFields(int codeWidth, int variableCount)
{
    std::vector<Field> f = {
        {"ID_", 'C', codeWidth},  {"NAME1_", 'C', 60},  {"SIGLA_UF", 'C', 2},
        {"COD_UF", 'C', 2},       {"COD_MESO", 'C', 4}, {"COD_MICRO", 'C', 5},
        {"AREA_KM2", 'N', 14, 2}, {"LONG", 'N', 11, 5}, {"LAT", 'N', 11, 5},
    };
    for (int i = 1; i <= variableCount; ++i)
        f.push_back({QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), 'N', 18});
    return f;
}

// The table's dictionary: description, unit, decimals flag, field number and
// type flag in their fixed columns.
QStringList dictionaryLines(int variableCount, bool categorized = true)
{
    QStringList lines;
    for (int i = 0; i < variableCount; ++i) {
        Variable v = kVariables[i];
        if (!categorized && v.type == 'c') v.type = ' ';
        lines << fixed(q(v.description), 199) + fixed(q(v.unit), 35) + QString(5, QLatin1Char(' ')) +
                     QLatin1Char(v.decimals) + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) +
                     (v.type == ' ' ? QString() : QString(QLatin1Char(v.type)));
    }
    return lines;
}

struct Catalogue {
    // level key -> catalogue lines
    std::map<QString, QStringList> lines;
    void add(const QString& level, const QString& base, int variableCount, const QString& theme)
    {
        for (int i = 0; i < variableCount; ++i) {
            const Variable& v = kVariables[i];
            lines[level] << fixed(q(v.description) + QStringLiteral(" - ") + theme, 199) +
                                fixed(base + QStringLiteral(".txt"), 35) + QString(5, QLatin1Char(' ')) +
                                QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) +
                                QLatin1Char(v.decimals) +
                                (v.type == ' ' ? QString() : QString(QLatin1Char(v.type)));
        }
    }
};

// The state whose municipalities get an indicator level of their own.
constexpr int kIndicatorState = 1;
constexpr int kIntroFramesPerSecond = 10;
// Capitals whose sectors also get descriptions and municipality profiles.
constexpr int kDescribedCapitals = 3;
// Variables of the capitals' sector tables and of the national one; digits
// of a sector's code.
constexpr int kSectorVariables = 12;
constexpr int kNationalSectorVariables = 10;
constexpr int kSectorCodeWidth = 15;
// Variable fields of the outside-table import's meshes and staging table.
constexpr int kImportVariables = 20;
// The lattice cell sizes the command takes, in degrees.
constexpr double kMinCellDegrees = 0.01;
constexpr double kMaxCellDegrees = 2;

// The name column of a sheet template, in 1/256 of a character: as wide as
// the longest names of the data (33 characters).
constexpr int kTemplateNameColumn = 2;
constexpr int kTemplateNameWidth = 35 * 256;

// The sheet template of an indicator level: headings in rows 1 to 3, the
// items' codes and names from row 4 in the order of `units`, the names in a
// column that shows them whole.
void writeIndicatorTemplate(const QString& path, const std::vector<Unit>& units)
{
    f1book::Sheet sheet;
    sheet.setColWidth(kTemplateNameColumn, kTemplateNameWidth);
    sheet.setText(1, 1, QStringLiteral("Cálculo de indicadores"));
    sheet.setText(2, 1, QStringLiteral("Cada indicador é calculado para todos os ítens geográficos"));
    sheet.setText(3, 1, QStringLiteral("Código"));
    sheet.setText(3, 2, QStringLiteral("Nome"));
    int row = 4;
    for (const Unit& u : units) {
        sheet.setText(row, 1, u.code);
        sheet.setText(row, 2, u.name);
        ++row;
    }
    f1book::writeXls(sheet, path);
}

// The indicator table's dictionary: one line per result, decimals flag "0".
QStringList indicatorDictionary()
{
    QStringList lines;
    for (int i = 1; i <= 5; ++i)
        lines << fixed(QStringLiteral("Indicador %1").arg(i), 199) + fixed(QString(), 35) +
                     QString(5, QLatin1Char(' ')) + QLatin1Char('0') +
                     QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return lines;
}

// Fields 0-8 of a level table's record for `u`.
Record descriptiveRecord(const Unit& u)
{
    return {{u.code},
            {u.name},
            {u.uf},
            {u.codUf},
            {u.meso},
            {u.micro},
            {QString(), u.base.area},
            {QString(), u.base.units ? u.base.lonSum / u.base.units : 0},
            {QString(), u.base.units ? u.base.latSum / u.base.units : 0}};
}

// The level's indicator table (`base`.dbf, .shp, .shx, .fonte.txt): the
// descriptive fields of every level table and `slotCount` indicator slots, all 0
// until the program includes its indicators (or an import fills them).
void writeIndicatorTable(
    const QString& base, const std::vector<Unit>& units, int slotCount = 5,
    const QStringList& note = {
        QStringLiteral("1Fonte: indicadores calculados pelo usuário (dados de demonstração)"),
        QStringLiteral("2Nota: indicadores incluídos pela planilha de indicadores.")})
{
    std::vector<Record> records;
    std::vector<Polygon> shapes;
    records.reserve(units.size());
    shapes.reserve(units.size());
    for (const Unit& u : units) {
        Record r = descriptiveRecord(u);
        for (int k = 0; k < slotCount; ++k) r.push_back({QString(), 0});
        records.push_back(std::move(r));
        shapes.push_back(u.shape);
    }
    writeTable(base + QStringLiteral(".dbf"), dataFields(7, slotCount), records);
    writePolygons(base, shapes);
    writeText(base + QStringLiteral(".fonte.txt"), note);
}

// `categorized`: the size class (variable 12) is a categorized variable with
// its category file; bases whose files move between folders as groups of
// six files keep it numeric.
void writeDataSet(const QString& folder, const QString& base, const std::vector<Unit>& units,
                  int variableCount, const QStringList& notes, int codeWidth, bool categorized = true)
{
    std::vector<Record> records;
    std::vector<Polygon> shapes;
    records.reserve(units.size());
    shapes.reserve(units.size());
    for (const Unit& u : units) {
        Record r = descriptiveRecord(u);
        std::uint32_t key = 0;
        for (QChar c : u.code) key = key * 31 + c.unicode();
        for (double v : values(u.base, variableCount, key)) r.push_back({QString(), v});
        records.push_back(std::move(r));
        shapes.push_back(u.shape);
    }
    const QString path = folder + QLatin1Char('/') + base;
    writeTable(path + QStringLiteral(".dbf"), dataFields(codeWidth, variableCount), records);
    writePolygons(path, shapes);
    writeText(path + QStringLiteral(".txt"), dictionaryLines(variableCount, categorized));
    writeText(path + QStringLiteral(".fonte.txt"), notes);
    if (categorized && variableCount >= 12)
        writeText(path + QStringLiteral("_12.txt"), {QStringLiteral("001 - Até 5.000 habitantes"),
                                                     QStringLiteral("002 - De 5.001 a 20.000 habitantes"),
                                                     QStringLiteral("003 - De 20.001 a 100.000 habitantes"),
                                                     QStringLiteral("004 - De 100.001 a 500.000 habitantes"),
                                                     QStringLiteral("005 - Mais de 500.000 habitantes")});
}

void writeNameTable(const QString& path, const std::vector<Unit>& units, int codeWidth)
{
    std::vector<Record> records;
    for (const Unit& u : units) records.push_back({{u.code}, {u.name}, {u.uf}});
    writeTable(path, {{"ID_", 'C', codeWidth}, {"NOME", 'C', 60}, {"SIGLA_UF", 'C', 2}}, records);
}

bool makePath(const QString& p)
{
    if (!QDir().mkpath(p)) {
        std::fprintf(stderr, "demo-data: cannot create %s\n", qPrintable(p));
        return false;
    }
    return true;
}

// What the families of files are written from, and the catalogue of
// variables they fill level by level.
struct Demo {
    const Geography& geo;
    std::uint32_t seed;
    Units units;
    QString app;   // the application folder
    QString bases; // its folder of information bases
    Catalogue catalogue;

    std::vector<Unit> unitsOfState(int s) const { return demo::unitsOfState(geo, units, s); }
    std::vector<Unit> sectorUnits(const std::vector<int>& muniIndices) const
    {
        return demo::sectorUnits(geo, units, seed, muniIndices);
    }
};

// ---- The application folder --------------------------------------------------------

// The start data set (ini_municipio) with the intro video and the variable
// names of the municipal base, read when the toolbar window is created.
void writeStartDataSet(const Demo& d)
{
    makePath(d.app + QStringLiteral("/Reader"));
    // The splash plays the intro video of the application folder.
    if (!writeAvi(d.app + QStringLiteral("/velqjce.avi"), introFrames(), kIntroFramesPerSecond))
        throw std::runtime_error("intro video");
    writeDataSet(d.app, QStringLiteral("ini_municipio"), d.units.start, kVariableCount,
                 {QStringLiteral("1Fonte: VELQ, Malha municipal digital do Brasil (dados de demonstração)"),
                  QStringLiteral("2Nota: valores sintéticos para demonstração do sistema.")},
                 kStartCodeWidth);
    QStringList lines;
    for (int i = 0; i < kVariableCount; ++i)
        lines << fixed(q(kVariables[i].description), 199) + fixed(QStringLiteral("ini_municipio.txt"), 35) +
                     QString(5, QLatin1Char(' ')) + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) +
                     QLatin1Char(kVariables[i].decimals) +
                     (kVariables[i].type == ' ' ? QString() : QString(QLatin1Char(kVariables[i].type)));
    writeText(d.app + QStringLiteral("/var_Brasilmunicipio.txt"), lines);
    writeText(d.app + QStringLiteral("/padrao.txt"), dictionaryLines(kVariableCount));
}

// Special values: the stored code and its text as the sheets show it.
QStringList specialValueLines()
{
    const char* const labels[] = {"NÃO DISPONÍVEL", "NÃO INFORMADO",      "IGNORADO",      "NÃO EXISTENTE",
                                  "ÁREA URBANA",    "SIGILO ESTATÍSTICO", "NÃO SE APLICA", "SEM DECLARAÇÃO"};
    QStringList lines;
    for (int i = 0; i < 8; ++i) {
        QString code = QStringLiteral("999999999999%1")
                           .arg(99 - (i == 6   ? 7
                                      : i == 7 ? 6
                                               : i),
                                2, 10, QLatin1Char('0'));
        lines << fixed(code, 16) + QString::fromUtf8(labels[i]);
        lines << fixed(code.left(12) + QLatin1Char(',') + code.right(2), 16) + QString::fromUtf8(labels[i]);
    }
    return lines;
}

// The code lists: special values, information bases, groups, themes and
// year codes.
void writeCodeLists(const QString& app)
{
    writeText(app + QStringLiteral("/codigos.txt"), specialValueLines());
    // Group files: a group's member tables are named <prefix>_<level stem><year code>.txt.
    writeText(app + QStringLiteral("/base.txt"),
              {QStringLiteral("001   Ajuda geral do sistema"),
               QStringLiteral("002   Censo Demográfico 2010 - Sinopse"),
               QStringLiteral("003   Contagem da População 2007 - Subáreas"),
               QStringLiteral("004   Perfil dos Municípios Brasileiros")});
    writeText(
        app + QStringLiteral("/var_geral.txt"),
        {QStringLiteral("00206 SINOPSE"), QStringLiteral("00304 censo2007"), QStringLiteral("00400 perfil")});
    writeText(app + QStringLiteral("/tema.txt"),
              {QStringLiteral("001 Todas as variáveis"), QStringLiteral("002 População"),
               QStringLiteral("003 Domicílios, saneamento básico e serviços urbanos"),
               QStringLiteral("004 Economia e serviços")});
    writeText(app + QStringLiteral("/var_geral_tema.txt"),
              {QStringLiteral("00206 SINOPSE"), QStringLiteral("00304 censo2007"),
               QStringLiteral("00300 perfil"), QStringLiteral("00400 perfil")});
    // Year codes: the mesh years in characters 1-10, the code that ends a
    // level's base name in characters 29-30.
    auto yearLine = [](const char* years, const char* code, const char* text) {
        return fixed(QString::fromUtf8(years), 28) + QString::fromLatin1(code) + QLatin1Char(' ') +
               QString::fromUtf8(text);
    };
    writeText(app + QStringLiteral("/codigo_ano.txt"),
              {yearLine("1997-2000", "00", "Sem ano de referência"),
               yearLine("2001-2004", "04", "Contagem da População 2007"),
               yearLine("2005-2006", "06", "Censo Demográfico 2010 - Sinopse"),
               yearLine("2007-2010", "10", "Censo Demográfico 2010")});
}

// The territorial name tables (dtb_<level>), one per level and state.
void writeNameTables(const Demo& d)
{
    const Units& u = d.units;
    writeNameTable(d.app + QStringLiteral("/dtb_municipio.dbf"), u.start, kStartCodeWidth);
    writeNameTable(d.app + QStringLiteral("/dtb_Brasilmunicipio.dbf"), u.munis, 7);
    std::vector<Unit> districts = u.munis;
    for (Unit& district : districts) district.code += QStringLiteral("05");
    writeNameTable(d.app + QStringLiteral("/dtb_distrito.dbf"), districts, 9);
    writeNameTable(d.app + QStringLiteral("/dtb_Unidadefederacao.dbf"), u.states, 2);
    writeNameTable(d.app + QStringLiteral("/dtb_mesorregiao.dbf"), u.mesos, 4);
    writeNameTable(d.app + QStringLiteral("/dtb_microrregiao.dbf"), u.micros, 5);
    writeNameTable(d.app + QStringLiteral("/dtb_Regiao.dbf"), u.regions, 1);
    writeNameTable(d.app + QStringLiteral("/dtb_Brasil.dbf"), u.country, 1);
    for (size_t s = 0; s < kStates.size(); ++s)
        writeNameTable(d.app + QStringLiteral("/dtb_") + QString::fromLatin1(kStates[s].word) +
                           QStringLiteral(".dbf"),
                       d.unitsOfState(int(s)), 7);
}

// Group tables of the selection by group: the members of each state,
// mesoregion, microregion and metropolitan region (read through the
// orders "uf" field 0, "meso" field 1, "micro" field 2, "rm" field 0).
void writeGroupTables(const Demo& d)
{
    std::vector<Record> meso, micro, mun, rmMembers, rms;
    for (const Unit& u : d.units.mesos) meso.push_back({{u.codUf}, {u.code}});
    for (const Unit& u : d.units.micros) micro.push_back({{u.codUf}, {u.meso}, {u.code}});
    for (const Unit& u : d.units.munis) mun.push_back({{u.codUf}, {u.meso}, {u.micro}, {u.code}});
    // One metropolitan region around each capital: the capital and the
    // other municipalities of its microregion.
    int rm = 0;
    for (const Municipality& capital : d.geo.munis) {
        if (!capital.capital) continue;
        const QString code = QStringLiteral("%1").arg(++rm, 2, 10, QLatin1Char('0'));
        const StateInfo& st = kStates[size_t(capital.state)];
        rms.push_back({{code}, {QStringLiteral("RM ") + q(capital.name)}, {QString::fromLatin1(st.uf)}});
        for (const Municipality& mu : d.geo.munis)
            if (mu.micro == capital.micro) rmMembers.push_back({{code}, {q(mu.code7)}});
    }
    const QString& app = d.app;
    writeTable(app + QStringLiteral("/meso.dbf"), {{"UF", 'C', 2}, {"MESO", 'C', 4}}, meso);
    writeTable(app + QStringLiteral("/micro.dbf"), {{"UF", 'C', 2}, {"MESO", 'C', 4}, {"MICRO", 'C', 5}},
               micro);
    writeTable(app + QStringLiteral("/mun.dbf"),
               {{"UF", 'C', 2}, {"MESO", 'C', 4}, {"MICRO", 'C', 5}, {"MUN", 'C', 7}}, mun);
    writeTable(app + QStringLiteral("/rmaride.dbf"), {{"RM", 'C', 2}, {"MUN", 'C', 7}}, rmMembers);
    writeTable(app + QStringLiteral("/dtb_Regioesmetropolitanas.dbf"),
               {{"ID_", 'C', 2}, {"NOME", 'C', 60}, {"SIGLA_UF", 'C', 2}}, rms);
}

// KML templates and the colour table of the globe-viewer export, and the
// table of the discs that hold each capital's sectors.
void writeGlobeViewerFiles(const Demo& d)
{
    const QString& app = d.app;
    writeText(app + QStringLiteral("/padrao1.kml"),
              {QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
               QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), QStringLiteral("<Document>"),
               QStringLiteral("<name>VIRDANTEX</name>"), QStringLiteral("</Document>"),
               QStringLiteral("</kml>")});
    writeText(
        app + QStringLiteral("/padrao2.txt"),
        {QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
         QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), QStringLiteral("<Document>"),
         QStringLiteral("<name>Área do ítem selecionado</name>"),
         QStringLiteral("<Style id=\"area\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle>"
                        "<PolyStyle><color>4f0000ff</color></PolyStyle></Style>"),
         QStringLiteral("<Placemark>"), QStringLiteral("<styleUrl>#area</styleUrl>"),
         QStringLiteral("<Polygon>"), QStringLiteral("<outerBoundaryIs>"), QStringLiteral("<LinearRing>"),
         QStringLiteral("<coordinates>"), QStringLiteral("</coordinates>"), QStringLiteral("</LinearRing>"),
         QStringLiteral("</outerBoundaryIs>"), QStringLiteral("</Polygon>"), QStringLiteral("</Placemark>"),
         QStringLiteral("</Document>"), QStringLiteral("</kml>")});
    writeText(app + QStringLiteral("/imagem.kml"),
              {QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
               QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"), QStringLiteral("<Document>"),
               QStringLiteral("<ScreenOverlay>"), QStringLiteral("<name>Legenda</name>"),
               QStringLiteral("<Icon><href>CARTO1.JPG</href></Icon>"),
               QStringLiteral("<overlayXY x=\"0\" y=\"0\" xunits=\"fraction\" yunits=\"fraction\"/>"),
               QStringLiteral("<screenXY x=\"0.01\" y=\"0.05\" xunits=\"fraction\" yunits=\"fraction\"/>"),
               QStringLiteral("</ScreenOverlay>"), QStringLiteral("</Document>"), QStringLiteral("</kml>")});
    writeTable(app + QStringLiteral("/trivok.dbf"), {{"COD", 'C', 15}, {"COR", 'C', 20}}, {});
    std::vector<Record> discs;
    int disc = 0;
    for (const Municipality& mu : d.geo.munis)
        if (mu.capital)
            discs.push_back({{q(mu.code7)},
                             {q(mu.code7) + QStringLiteral("05000001")},
                             {q(mu.code7) + QStringLiteral("05009999")},
                             {QString::number(++disc / 4 + 1)}});
    writeTable(app + QStringLiteral("/numcd.dbf"),
               {{"MUNIC", 'C', 7}, {"INICIO", 'C', 15}, {"FIM", 'C', 15}, {"DISCO", 'C', 2}}, discs);
}

// ---- Information bases --------------------------------------------------------

// One survey's data sets: a table per level (and per state) in its folder,
// each listed in its level's catalogue.
struct Survey {
    QString folder, prefix, suffix, theme;
    QStringList notes;
    bool perState;
    bool categorized;
    QStringList skipped; // level keys the survey has no table for
};

void writeSurvey(Demo& d, const Survey& s)
{
    if (!makePath(s.folder)) throw std::runtime_error("folder");
    struct Level {
        QString key;
        const std::vector<Unit>* units;
        int width;
    };
    const std::vector<Level> levels = {{QStringLiteral("Brasil"), &d.units.country, 1},
                                       {QStringLiteral("Regiao"), &d.units.regions, 1},
                                       {QStringLiteral("Unidadefederacao"), &d.units.states, 2},
                                       {QStringLiteral("mesorregiao"), &d.units.mesos, 4},
                                       {QStringLiteral("microrregiao"), &d.units.micros, 5},
                                       {QStringLiteral("Brasilmunicipio"), &d.units.munis, 7}};
    for (const Level& l : levels) {
        if (s.skipped.contains(l.key)) continue;
        const QString base = s.prefix + l.key + s.suffix;
        writeDataSet(s.folder, base, *l.units, kVariableCount, s.notes, l.width, s.categorized);
        d.catalogue.add(l.key + s.suffix, base, kVariableCount, s.theme);
    }
    if (s.perState)
        for (size_t st = 0; st < kStates.size(); ++st) {
            const QString key = QString::fromLatin1(kStates[st].word) + s.suffix;
            writeDataSet(s.folder, s.prefix + key, d.unitsOfState(int(st)), kVariableCount, s.notes, 7,
                         s.categorized);
            d.catalogue.add(key, s.prefix + key, kVariableCount, s.theme);
        }
}

// The Sinopse, the Contagem and the Perfil.
void writeSurveys(Demo& d)
{
    const QString synopsisRoot =
        d.bases + QStringLiteral("/Populaçao e Condiçao de Vida/Caracteristicas das pessoas e dos "
                                 "domicilios/Censo Demografico 2010");
    writeSurvey(d,
                {synopsisRoot + QStringLiteral("/Sinopse - Resultados Preliminares Universo"),
                 QStringLiteral("SINOPSE_"),
                 QStringLiteral("06"),
                 QStringLiteral("Sinopse 2010"),
                 {QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Sinopse (dados de demonstração)"),
                  QStringLiteral("2Nota: resultados preliminares do universo.")},
                 true,
                 false,
                 {QStringLiteral("Regiao"), QStringLiteral("mesorregiao"), QStringLiteral("microrregiao")}});
    writeSurvey(d, {d.bases + QStringLiteral("/Base  Censo 2007 - URA/suabarea/Censo 2007"),
                    QStringLiteral("censo2007_"),
                    QStringLiteral("04"),
                    QStringLiteral("Contagem 2007"),
                    {QStringLiteral("1Fonte: VELQ, Contagem da População 2007 (dados de demonstração)"),
                     QStringLiteral("2Nota: subáreas da contagem.")},
                    true,
                    false,
                    {QStringLiteral("Brasil"), QStringLiteral("Regiao"), QStringLiteral("Unidadefederacao"),
                     QStringLiteral("mesorregiao"), QStringLiteral("microrregiao")}});
    writeSurvey(
        d,
        {d.bases + QStringLiteral("/Perfil dos Municipios/Perfil 2009"),
         QStringLiteral("perfil_"),
         QString(),
         QStringLiteral("Perfil 2009"),
         {QStringLiteral("1Fonte: VELQ, Pesquisa de Informações Básicas Municipais (dados de demonstração)"),
          QStringLiteral("2Nota: perfil dos municípios brasileiros.")},
         true,
         true,
         {}});
}

// The indicator levels: the municipal level and one state. The level's
// main table is named by its level key (Universo_<key>) and listed in the
// level's catalogue; the sheet template lists the items in the table's
// record order; the indicator dictionary holds the five results. The start
// data set's layer (key "municipio") stands for the municipal level.
void writeIndicatorLevels(Demo& d)
{
    const QString folder =
        d.bases + QStringLiteral("/Populaçao e Condiçao de Vida/Censo Demografico 2010 - Universo");
    const QStringList notes = {
        QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Universo (dados de demonstração)"),
        QStringLiteral("2Nota: resultados do universo.")};
    if (!makePath(folder)) throw std::runtime_error("folder");
    const QString state = QString::fromLatin1(kStates[kIndicatorState].word);
    const std::vector<Unit> stateUnitsOfIndicator = d.unitsOfState(kIndicatorState);
    const std::vector<std::pair<QString, const std::vector<Unit>*>> levels = {
        {QStringLiteral("Brasilmunicipio"), &d.units.munis}, {state, &stateUnitsOfIndicator}};
    for (const auto& [key, units] : levels) {
        const QString base = QStringLiteral("Universo_") + key;
        writeDataSet(folder, base, *units, kVariableCount, notes, 7);
        d.catalogue.add(key, base, kVariableCount, QStringLiteral("Universo 2010"));
        writeIndicatorTemplate(d.app + QStringLiteral("/xls_") + key + QStringLiteral(".xls"), *units);
    }
    const std::vector<std::pair<QString, const std::vector<Unit>*>> indicatorLevels = {
        {QStringLiteral("Brasilmunicipio"), &d.units.munis},
        {QStringLiteral("municipio"), &d.units.start},
        {state, &stateUnitsOfIndicator}};
    for (const auto& [key, units] : indicatorLevels) {
        const QString base = d.app + QStringLiteral("/ind_") + key;
        writeText(base + QStringLiteral(".txt"), indicatorDictionary());
        writeIndicatorTable(base, *units);
    }
}

// Every municipal data set of the chooser is an indicator level too: its
// level key carries the year code of its table ("06" the Sinopse, "04" the
// Contagem, none the Perfil), and the indicator command looks for that
// level's sheet template and indicator table. The municipal mesh of each
// year (writeImportMeshes) is the national level's indicator table.
void writeYearIndicatorLevels(const Demo& d)
{
    for (const char* suffix : {"06", "04", ""}) {
        const QString year = QString::fromLatin1(suffix);
        if (!year.isEmpty())
            writeIndicatorTemplate(d.app + QStringLiteral("/xls_Brasilmunicipio") + year +
                                       QStringLiteral(".xls"),
                                   d.units.munis);
        for (size_t st = 0; st < kStates.size(); ++st) {
            const QString key = QString::fromLatin1(kStates[st].word) + year;
            if (int(st) == kIndicatorState && year.isEmpty()) continue;     // written with the levels
            if (key.startsWith(QLatin1String("DistritoFederal"))) continue; // no indicator there
            const std::vector<Unit> units = d.unitsOfState(int(st));
            writeIndicatorTemplate(d.app + QStringLiteral("/xls_") + key + QStringLiteral(".xls"), units);
            const QString base = d.app + QStringLiteral("/ind_") + key;
            writeText(base + QStringLiteral(".txt"), indicatorDictionary());
            writeIndicatorTable(base, units);
        }
    }
}

// The outside-table import: the municipal mesh of each mesh year of
// codigo_ano.txt (ind_Brasilmunicipio<code>: the descriptive fields and 20
// variable fields at 0, with its layer, dictionary and source note) and
// the import's empty staging table (code, 20 variables).
void writeImportMeshes(const Demo& d)
{
    QStringList dictionary;
    for (int i = 1; i <= kImportVariables; ++i)
        dictionary << fixed(QStringLiteral("Variável %1").arg(i), 199) + fixed(QString(), 40) +
                          QLatin1Char('1') + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    const QStringList note = {QStringLiteral("1Fonte: VELQ, Malha Digital do Brasil (dados de demonstração)"),
                              QStringLiteral("2Fonte: VELQ, Malha Digital do Brasil")};
    const QString first = d.app + QStringLiteral("/ind_Brasilmunicipio00");
    writeIndicatorTable(first, d.units.munis, kImportVariables, note);
    writeText(first + QStringLiteral(".txt"), dictionary);
    for (const char* code : {"04", "06", "10"})
        for (const char* ext : {".dbf", ".shp", ".shx", ".txt", ".fonte.txt"})
            if (!QFile::copy(first + QLatin1String(ext), d.app + QStringLiteral("/ind_Brasilmunicipio") +
                                                             QLatin1String(code) + QLatin1String(ext)))
                throw std::runtime_error("mesh copy");
    std::vector<Field> staging = {{QStringLiteral("COD"), 'C', 15}};
    for (int i = 1; i <= kImportVariables; ++i)
        staging.push_back({QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), 'N', 18});
    writeTable(d.app + QStringLiteral("/importa_dados.DBF"), staging, {});
}

// Census sectors of each state capital, named by the municipality's code.
// The first capitals also get sector descriptions and municipality profiles.
void writeCapitalSectors(Demo& d)
{
    const QString folder = d.bases + QStringLiteral("/Setores Censitarios/Setores 2010");
    makePath(folder);
    int described = 0;
    for (size_t m = 0; m < d.geo.munis.size(); ++m) {
        const Municipality& mu = d.geo.munis[m];
        if (!mu.capital) continue;
        const QString key = q(mu.code7) + QLatin1Char('X');
        const std::vector<Unit> sectorsOfCapital = d.sectorUnits({int(m)});
        if (described < kDescribedCapitals) {
            ++described;
            std::vector<SectorItem> items;
            for (const Unit& u : sectorsOfCapital) items.push_back({u.code, u.name});
            writeSectorNameTable(d.app, key, items);
            writeSectorDescriptions(d.app, q(mu.code7).left(2), items);
            writeProfileMedia(d.app, q(mu.code7).left(6), q(mu.name));
        }
        writeDataSet(
            folder, QStringLiteral("setores_") + key, sectorsOfCapital, kSectorVariables,
            {QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Setores (dados de demonstração)"),
             QStringLiteral("2Nota: setores censitários da capital.")},
            kSectorCodeWidth);
        d.catalogue.add(key, QStringLiteral("setores_") + key, kSectorVariables,
                        QStringLiteral("Setores 2010"));
    }
}

// Every census sector of the country in one data set (for benchmarks).
void writeNationalSectors(const Demo& d)
{
    const QString folder = d.bases + QStringLiteral("/Setores Censitarios/Setores Brasil");
    makePath(folder);
    std::vector<int> all(d.geo.munis.size());
    for (size_t m = 0; m < all.size(); ++m) all[m] = int(m);
    const std::vector<Unit> allSectors = d.sectorUnits(all);
    writeDataSet(folder, QStringLiteral("setores_Setor"), allSectors, kNationalSectorVariables,
                 {QStringLiteral("1Fonte: VELQ, Censo Demográfico 2010 - Setores (dados de demonstração)"),
                  QStringLiteral("2Nota: todos os setores censitários do país.")},
                 kSectorCodeWidth);
    std::printf("demo-data: %d census sectors\n", int(allSectors.size()));
}

// The catalogue of each level: var_<level>.txt.
void writeCatalogues(const Demo& d)
{
    for (const auto& [level, lines] : d.catalogue.lines)
        writeText(d.app + QStringLiteral("/var_") + level + QStringLiteral(".txt"), lines);
}

// ---- The command -----------------------------------------------------------------

struct Options {
    QString root;
    bool sectors = false;
    std::uint32_t seed = 2010;
    double cell = 0.068;
};

// False when the arguments are not understood or the cell size is out of range.
bool parseOptions(const QStringList& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--setores")) {
            o.sectors = true;
        } else if (a == QLatin1String("--seed") && i + 1 < args.size()) {
            o.seed = args[++i].toUInt();
        } else if (a == QLatin1String("--cell") && i + 1 < args.size()) {
            o.cell = args[++i].toDouble();
        } else if (!a.startsWith(QLatin1String("--")) && o.root.isEmpty()) {
            o.root = a;
        } else {
            o.root.clear();
            break;
        }
    }
    return !o.root.isEmpty() && o.cell >= kMinCellDegrees && o.cell <= kMaxCellDegrees;
}

// Makes the data folder, which must not exist yet or be empty; its
// absolute path, or an empty text when it cannot be used.
QString makeRoot(const QString& root)
{
    QDir rootDir(root);
    if (rootDir.exists() && !rootDir.isEmpty()) {
        std::fprintf(stderr, "demo-data: %s exists and is not empty\n", qPrintable(root));
        return {};
    }
    if (!makePath(root)) return {};
    return QDir(root).absolutePath();
}

void writeDemo(const Options& o, const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    Geography geo(o.cell, o.seed);
    std::mt19937 rng(o.seed + 1);
    std::printf("demo-data: %d cells of %.3f degrees, %d municipalities\n",
                int(std::count_if(geo.cellMuni.begin(), geo.cellMuni.end(), [](int m) { return m >= 0; })),
                o.cell, int(geo.munis.size()));
    Demo d{geo, o.seed, makeUnits(geo, rng), root, root + QStringLiteral("/Base de Informaçoes"), {}};
    std::printf("demo-data: outlines done in %.1f s\n", timer.elapsed() / 1000.0);

    writeStartDataSet(d);
    writeCodeLists(d.app);
    writeNameTables(d);
    writeGroupTables(d);
    writeGlobeViewerFiles(d);
    writeSurveys(d);
    writeIndicatorLevels(d);
    writeYearIndicatorLevels(d);
    writeImportMeshes(d);
    writeCapitalSectors(d);
    if (o.sectors) writeNationalSectors(d);
    writeCatalogues(d);
    std::printf("demo-data: wrote %s in %.1f s\n", qPrintable(root), timer.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    // The pictures and the PDF map are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options options;
    if (!parseOptions(app.arguments().mid(1), options)) {
        std::fprintf(stderr, "usage: demo-data <folder> [--setores] [--seed N] [--cell DEGREES]\n");
        return 2;
    }
    const QString root = makeRoot(options.root);
    if (root.isEmpty()) return 1;
    try {
        writeDemo(options, root);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
