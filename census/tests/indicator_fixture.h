// The indicator tests' level: six items, a table of three variables (one
// whole, one stored ×100, one holding special codes) with its dictionary and
// source notes, the special-code list, and the level's sheet template.
#pragma once
#include "fixture.h"

#include "writer.h"

#include <f1book/files.h>
#include <f1book/sheet.h>

#include <QDir>

#include <vector>

namespace census::test {

inline const char* const kIndicatorItemCodes[] = {"1100015", "1100023", "1100031",
                                                  "1100049", "1100056", "1100064"};
// Per record: a whole field, a field stored ×100, a field with special codes.
inline const double kIndicatorValues[][3] = {{1234, 1234, 99999999999997}, {10, 50, 5}, {0, 0, 7},
                                             {7, 250, 99999999999999},     {100, 1, 2}, {3, 300, 3}};
inline const QStringList kSpecialCodeLines = {QStringLiteral("99999999999999  NÃO DISPONÍVEL"),
                                              QStringLiteral("99999999999997  IGNORADO"),
                                              QStringLiteral("99999999999998  NÃO INFORMADO")};

// <folder>/<base>.dbf of six records in the order of `codes`, with its
// dictionary (V1 whole, V2 and V3 stored ×100) and source notes.
inline void writeIndicatorTable(const QString& folder, const QString& base, const char* const (&codes)[6])
{
    QDir().mkpath(folder);
    std::vector<demo::Field> fields;
    for (int f = 0; f < 9; ++f) fields.push_back({QStringLiteral("D%1").arg(f), 'C', 10});
    for (int v = 1; v <= 3; ++v) fields.push_back({QStringLiteral("V%1").arg(v), 'N', 18});
    std::vector<demo::Record> records;
    std::vector<demo::Polygon> squares;
    for (int i = 0; i < 6; ++i) {
        const double x = -60 + i, y = -10;
        squares.push_back({{{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}, {x, y}}});
        demo::Record r;
        r.push_back({QString::fromLatin1(codes[i])});
        for (int f = 1; f < 9; ++f) r.push_back({QStringLiteral("x")});
        for (double v : kIndicatorValues[i]) r.push_back({QString(), v});
        records.push_back(r);
    }
    const QString path = folder + QLatin1Char('/') + base;
    demo::writeTable(path + QStringLiteral(".dbf"), fields, records);
    demo::writePolygons(path, squares);
    QStringList dictionary;
    for (const char* flag : {"1", "0", "0"})
        dictionary << demo::fixed(QStringLiteral("variável"), 239) + QString::fromLatin1(flag);
    writeLines(path + QStringLiteral(".txt"), dictionary);
    writeLines(path + QStringLiteral(".fonte.txt"),
               {QStringLiteral("1Fonte: tabela de teste"), QStringLiteral("2Nota da tabela ") + base});
}

// The level's sheet template: headings in rows 1-3, the six items' codes and
// names from row 4.
inline void writeIndicatorTemplate(const QString& path)
{
    f1book::Sheet sheet;
    sheet.setText(1, 1, QStringLiteral("Indicadores por município"));
    sheet.setText(3, 1, QStringLiteral("Código"));
    sheet.setText(3, 2, QStringLiteral("Município"));
    for (int i = 0; i < 6; ++i) {
        sheet.setText(4 + i, 1, QString::fromLatin1(kIndicatorItemCodes[i]));
        sheet.setText(4 + i, 2, QStringLiteral("Município %1").arg(i + 1));
    }
    f1book::writeXls(sheet, path);
}

} // namespace census::test
