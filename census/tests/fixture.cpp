/*
 * Builds the files on disk that tests run against: tables, map layers, text lists and a shell
 * script posing as a converter. AppFolder's constructor fills a whole program folder by calling
 * writeMunicipalSet again and again, so the data sets differ in name and place but hold the same
 * four rows. writeReferenceLayers and installFakeConverter stand apart and add to whatever folder
 * the caller passes. Tables and shapes go through the demo writers, which pair them only by
 * sharing a base path.
 */
#include "fixture.h"

#include "writer.h"

#include <QDir>
#include <QFile>

namespace census::test {

void writeLines(const QString& path, const QStringList& lines) { demo::writeText(path, lines); }

// Writes base.dbf, base.txt and base.fonte.txt into folder, plus the polygon layer when withShapes
// is true. Missing parent folders are created first, so callers may pass a nested path that does
// not exist yet.
void writeMunicipalSet(const QString& folder, const QString& base, bool withShapes)
{
    QDir().mkpath(folder);
    struct M {
        const char* code;
        const char* name;
        double x, y;
        double v1, v2;
    };
    // The rows carry edge cases: Caxias do Sul has 99999999999999 in v2, the code that codigos.txt
    // lists as not available, and Pau D'Arco has an apostrophe in its name. Changing either value
    // drops that case from every set.
    const M munis[] = {{"4314902", "Porto Alegre", -51.3, -30.1, 1409351, 12345},
                       {"4305108", "Caxias do Sul", -51.2, -29.2, 435564, 99999999999999.0},
                       {"4314407", "Pelotas", -52.4, -31.7, 328275, 500},
                       {"4300034", "Pau D'Arco", -53.9, -31.6, 4500, 120}};
    std::vector<demo::Field> fields = {{"ID_", 'C', 7},          {"NAME1_", 'C', 60},  {"SIGLA_UF", 'C', 2},
                                       {"COD_UF", 'C', 2},       {"COD_MESO", 'C', 4}, {"COD_MICRO", 'C', 5},
                                       {"AREA_KM2", 'N', 14, 2}, {"LONG", 'N', 11, 5}, {"LAT", 'N', 11, 5},
                                       {"V01", 'N', 18},         {"V02", 'N', 18}};
    std::vector<demo::Record> records;
    std::vector<demo::Polygon> shapes;
    for (const M& m : munis) {
        // Values go by position, so their order must follow the eleven entries of fields. Text
        // columns fill the first member of a value; numeric ones leave the text empty and fill the
        // second.
        records.push_back({{QString::fromLatin1(m.code)},
                           {QString::fromUtf8(m.name)},
                           {QStringLiteral("RS")},
                           {QStringLiteral("43")},
                           {QStringLiteral("4301")},
                           {QStringLiteral("43001")},
                           {QString(), 100.5},
                           {QString(), m.x},
                           {QString(), m.y},
                           {QString(), m.v1},
                           {QString(), m.v2}});
        // Half the side of a square around the point, in degrees. Porto Alegre at -51.3, -30.1
        // spans -51.7 to -50.9 and -30.5 to -29.7. The ring runs clockwise and repeats its first
        // corner to close. With 0.4 the four squares stay apart; Porto Alegre and Caxias do Sul
        // are only 0.1 from touching.
        const double h = 0.4;
        shapes.push_back({{{m.x - h, m.y + h},
                           {m.x + h, m.y + h},
                           {m.x + h, m.y - h},
                           {m.x - h, m.y - h},
                           {m.x - h, m.y + h}}});
    }
    const QString p = folder + QLatin1Char('/') + base;
    demo::writeTable(p + QStringLiteral(".dbf"), fields, records);
    if (withShapes) demo::writePolygons(p, shapes);
    writeLines(p + QStringLiteral(".txt"),
               {demo::fixed(QStringLiteral("População residente"), 199) +
                    demo::fixed(QStringLiteral("pessoas"), 35) + QStringLiteral("     1001"),
                demo::fixed(QStringLiteral("Domicílios"), 199) +
                    demo::fixed(QStringLiteral("domicílios"), 35) + QStringLiteral("     0002")});
    writeLines(p + QStringLiteral(".fonte.txt"),
               {QStringLiteral("1Fonte: VELQ, teste"), QStringLiteral("2Nota do teste")});
}

AppFolder::AppFolder()
{
    root = dir.path();
    bases = root + QStringLiteral("/Base de Informaçoes");
    writeMunicipalSet(root, QStringLiteral("ini_municipio"));
    writeLines(path(QStringLiteral("var_Brasilmunicipio.txt")),
               {QStringLiteral("População residente"), QStringLiteral("Domicílios"), QStringLiteral("Área")});
    writeLines(path(QStringLiteral("codigos.txt")),
               {demo::fixed(QStringLiteral("99999999999999"), 16) + QStringLiteral("NÃO DISPONÍVEL"),
                demo::fixed(QStringLiteral("99999999999998"), 16) + QStringLiteral("NÃO INFORMADO")});
    writeLines(path(QStringLiteral("base.txt")),
               {QStringLiteral("001   Ajuda geral"), QStringLiteral("002   Censo 2010"),
                QStringLiteral("004   Perfil dos Municípios")});
    // Codes here are the first six digits of the seven in the municipal sets: 4314902 becomes
    // 431490. The district code below keeps all seven and adds two, 431490205.
    demo::writeTable(path(QStringLiteral("dtb_municipio.dbf")), {{"ID_", 'C', 6}, {"NOME", 'C', 60}},
                     {{{QStringLiteral("431490")}, {QStringLiteral("Porto Alegre")}},
                      {{QStringLiteral("430510")}, {QStringLiteral("Caxias do Sul")}}});
    demo::writeTable(path(QStringLiteral("dtb_distrito.dbf")), {{"ID_", 'C', 9}, {"NOME", 'C', 60}},
                     {{{QStringLiteral("431490205")}, {QStringLiteral("Porto Alegre")}}});
    const QString perfil = bases + QStringLiteral("/Perfil");
    for (const char* b :
         {"perfil_Brasil", "perfil_Brasilmunicipio", "perfil_Brasilmunicipio04", "perfil_RioGrandeSul"})
        writeMunicipalSet(perfil, QString::fromLatin1(b));
    writeMunicipalSet(perfil, QStringLiteral("perfil_Mercosul"), false); // a table without a layer
    const QString setores = bases + QStringLiteral("/Setores");
    for (const char* b : {"setores_4314902X", "setores_4305108X", "setores_4314902B"})
        writeMunicipalSet(setores, QString::fromLatin1(b));
}

void writeReferenceLayers(const QString& folder)
{
    QDir().mkpath(folder);
    const std::vector<demo::Field> fields = {{"ID_", 'C', 7}, {"MAPID", 'C', 30}};
    // Numbers the rows from 1 in the order of names, so names needs one entry per shape of the
    // layer, in the same order.
    auto table = [&](const QString& base, const QStringList& names) {
        std::vector<demo::Record> records;
        for (int i = 0; i < names.size(); ++i) records.push_back({{QString::number(i + 1)}, {names[i]}});
        demo::writeTable(folder + QLatin1Char('/') + base + QStringLiteral(".dbf"), fields, records);
    };
    demo::writePoints(folder + QStringLiteral("/PORTOS"), {{-51.2, -30.0}, {-52.1, -32.0}});
    table(QStringLiteral("PORTOS"),
          {QStringLiteral("Porto de Porto Alegre"), QStringLiteral("Porto de Rio Grande")});
    // The demo:: prefix matters: this one writes line shapes, while the unqualified writeLines of
    // this namespace writes text.
    demo::writeLines(folder + QStringLiteral("/CONDUTO_TUBULACAO"), {{{-53.0, -30.0}, {-51.0, -31.0}}});
    table(QStringLiteral("CONDUTO_TUBULACAO"), {QStringLiteral("Gasoduto")});
    demo::writePolygons(folder + QStringLiteral("/areas"),
                        {{{{-53.0, -29.0}, {-51.0, -29.0}, {-51.0, -31.0}, {-53.0, -31.0}, {-53.0, -29.0}}}});
    table(QStringLiteral("areas"), {QStringLiteral("Área")});
    demo::writePoints(folder + QStringLiteral("/Capitais_toponimia"), {{-51.2, -30.0}});
    table(QStringLiteral("Capitais_toponimia"), {QStringLiteral("Porto Alegre")});
}

// Puts an executable script at gdalwin32-1.6/bin/ogr2ogr under root. A second call overwrites it,
// so a test can switch to another exit code.
void installFakeConverter(const QString& root, int exitCode)
{
    const QString bin = root + QStringLiteral("/gdalwin32-1.6/bin");
    QDir().mkpath(bin);
    QFile f(bin + QStringLiteral("/ogr2ogr"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The script saves its arguments one per line in ogr2ogr.args under root, replacing those of
    // the previous run. It then writes a tiny KML to its third argument, prints a warning to
    // stderr and exits with exitCode. The output file is written even when that code reports
    // failure.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/ogr2ogr.args'\n"
                           "printf '<kml><Placemark/></kml>\\n' > \"$3\"\n"
                           "echo 'Warning 6: Field AREA_KM2 declared as a 14.2 number' >&2\n"
                           "exit %2\n")
                .arg(root)
                .arg(exitCode)
                .toUtf8());
    f.close();
    // Without the owner's execute bit the script could not be started as a program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace census::test
