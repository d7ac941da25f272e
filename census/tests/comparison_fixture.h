// The comparison fixture: in the home folder the list of all variables
// destino.txt (4 lines with accents), two note files, the source notes and
// two variable tables holding the sentinels; in the application folder the
// municipality table dtb97.dbf (4 records, one of them a state's).
#pragma once
#include "fixture.h"

#include "writer.h"

#include <QDir>

namespace census::test {

// destino.txt's line: description, note file, data flag, field number.
inline QString comparisonListLine(const QString& description, const QString& note, const char* flag,
                                  const char* field)
{
    // The widths place the flag at offset 239 (199 + 35 + 5 blanks) and the field number at 240 to
    // 242. A flag longer than one character would push the number out of its columns.
    return demo::fixed(description, 199) + demo::fixed(note, 35) + QStringLiteral("     ") +
           QLatin1String(flag) + QLatin1String(field);
}

// The variables of destino.txt, in its order.
enum ComparisonLine { PopulationLine, IncomeLine, AreaLine, LiteracyLine };

// The tests pass a home folder that lies below the application folder. Both are created before a
// file is written into them.
inline void writeComparisonFixture(const QString& home, const QString& app)
{
    QDir().mkpath(home);
    QDir().mkpath(app);
    // Keep these lines in the order of ComparisonLine, whose values the tests use as row numbers.
    // Field numbers count a table's fields from zero: 002 is V01 and 003 is V02. No area.txt is
    // written, and the test of a missing note relies on that.
    writeLines(home + QStringLiteral("/destino.txt"),
               {comparisonListLine(QStringLiteral("População residente total"), QStringLiteral("pop.txt"),
                                   "1", "002"),
                comparisonListLine(QStringLiteral("Renda média mensal dos responsáveis"),
                                   QStringLiteral("renda.txt"), "0", "002"),
                comparisonListLine(QStringLiteral("Área territorial em quilômetros quadrados"),
                                   QStringLiteral("area.txt"), "0", "002"),
                comparisonListLine(QStringLiteral("Pessoas alfabetizadas de 10 anos ou mais de idade"),
                                   QStringLiteral("pop.txt"), "1", "003")});
    // The X line stands between two Y lines, so a reader that stops at the first other line would
    // lose the last one.
    writeLines(home + QStringLiteral("/pop.txt"),
               {QStringLiteral("YPopulação residente em 1º de agosto de 2000"),
                QStringLiteral("Xnão mostrada"), QStringLiteral("YContagem de todas as pessoas")});
    writeLines(home + QStringLiteral("/renda.txt"), {QStringLiteral("YRenda em reais de julho de 2000")});
    // Two lines start with 2 so that the tests can tell the last one is taken as the source text.
    writeLines(home + QStringLiteral("/pop.fonte.txt"),
               {QStringLiteral("1VELQ"), QStringLiteral("2Contagem da População 1996"),
                QStringLiteral("2Censo Demográfico 2000")});
    writeLines(home + QStringLiteral("/renda.fonte.txt"),
               {QStringLiteral("2Censo Demográfico 2000 - Resultados do Universo")});
    // ID_ holds six characters here but seven in dtb97.dbf, so a municipality is matched without
    // its last digit: 2507507 is 250750 in these tables.
    const std::vector<demo::Field> fields = {{QStringLiteral("ID_"), 'C', 6},
                                             {QStringLiteral("NOME"), 'C', 30},
                                             {QStringLiteral("V01"), 'N', 12},
                                             {QStringLiteral("V02"), 'N', 12}};
    // Santa Rita is not in the population table.
    demo::writeTable(
        home + QStringLiteral("/pop.dbf"), fields,
        {{{QStringLiteral("250750")}, {QStringLiteral("João Pessoa")}, {{}, 597934}, {{}, -99997}},
         {{QStringLiteral("355030")}, {QStringLiteral("São Paulo")}, {{}, -99998}, {{}, -99999}},
         {{QStringLiteral("330455")}, {QStringLiteral("Rio de Janeiro")}, {{}, 5857904}, {{}, 7}}});
    // V01 is in hundredths because its list line has flag 0: 123456 is shown as 1234.56 and 250000
    // as 2500.
    demo::writeTable(home + QStringLiteral("/renda.dbf"), fields,
                     {{{QStringLiteral("250750")}, {QStringLiteral("João Pessoa")}, {{}, 123456}, {{}, 0}},
                      {{QStringLiteral("251370")}, {QStringLiteral("Santa Rita")}, {{}, 45678}, {{}, 0}},
                      {{QStringLiteral("355030")}, {QStringLiteral("São Paulo")}, {{}, 250000}, {{}, 0}}});
    // São Paulo comes before Santa Rita here but after it in the window, so the test of the list
    // also sees the ordering by name.
    demo::writeTable(
        app + QStringLiteral("/dtb97.dbf"),
        {{QStringLiteral("ID_"), 'C', 7}, {QStringLiteral("NOME"), 'C', 40}, {QStringLiteral("UF"), 'C', 2}},
        {{{QStringLiteral("2500000")}, {QStringLiteral("Paraíba")}, {QStringLiteral("PB")}},
         {{QStringLiteral("2507507")}, {QStringLiteral("João Pessoa")}, {QStringLiteral("PB")}},
         {{QStringLiteral("3550308")}, {QStringLiteral("São Paulo")}, {QStringLiteral("SP")}},
         {{QStringLiteral("2513703")}, {QStringLiteral("Santa Rita")}, {QStringLiteral("PB")}}});
}

} // namespace census::test
