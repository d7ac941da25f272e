/*
 * Decides from the form of a geographic file name whether sector maps and descriptions are
 * available, and which description table serves a sector. The tests read the letter or year suffix
 * at fixed places in the name, mostly right after its first seven characters. Once the description
 * is read, its fields become the printed lines, where an empty field ends the text.
 */
#include "common/SectorRules.h"

namespace census {

namespace {

// The level files that have no census sectors.
const char* const kLevelsWithoutSectors[] = {
    "REGIOESMETROPOLITANAS", "RMSEPARADOSRIDE", "BRASILMUNICIPIO", "MESORREGIAO", "REGIAO", "MICRORREGIAO",
    "UNIDADEFEDERACAO",      "DISTRITO",        "SUBDISTRITO",     "BAIRRO",      "BRASIL",
};

bool isLevelWithoutSectors(const QString& upper)
{
    for (const char* level : kLevelsWithoutSectors)
        if (upper == QLatin1String(level)) return true;
    return false;
}

// The character at a 1-based position, blank when the name is shorter.
QChar at(const QString& s, int position) { return position <= s.size() ? s[position - 1] : QLatin1Char(' '); }

bool oneOf(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text == QLatin1String(w)) return true;
    return false;
}

} // namespace

bool SectorMapRefused(const QString& geoFileName)
{
    const QString g = geoFileName.toUpper();
    if (isLevelWithoutSectors(g)) return true;
    // The blank that stands for a missing position 8 is not in the set, so shorter names go on to
    // the later tests.
    if (QStringLiteral("BRSAFDMXY").contains(at(g, 8))) return true;
    // For 3304557U2010, position 8 is U, which passes the letter test, but the five characters
    // from there are U2010 and refuse the name.
    if (oneOf(g.mid(7, 5), {"U2010", "R2010", "E2010", "A2010"})) return true;
    if (QStringLiteral("YMX").contains(at(g, 10))) return true;
    return oneOf(g.mid(9, 5), {"U2010", "R2010", "E2010"});
}

bool SectorDescriptionRefused(const QString& geoFileName)
{
    const QString g = geoFileName.toUpper();
    return isLevelWithoutSectors(g) || QStringLiteral("BSADF").contains(at(g, 8));
}

// The name must already be in upper case: a lower-case r or a at the end is not matched.
bool IsSectorFile2000(const QString& g)
{
    if (g.isEmpty() || g[0] < QLatin1Char('1') || g[0] > QLatin1Char('9')) return false;
    return g.size() == 7 || (g.size() == 8 && (g[7] == QLatin1Char('R') || g[7] == QLatin1Char('A')));
}

bool IsSector2010File(const QString& geoFileName, bool yToo)
{
    const QString g = geoFileName.toUpper();
    if (at(g, 8) == QLatin1Char('X') || (yToo && at(g, 8) == QLatin1Char('Y'))) return true;
    return oneOf(g.mid(7, 5), {"U2010", "R2010", "E2010"});
}

QString DescriptionTableName(const QString& geoFileName, const QString& sectorCode, bool yToo)
{
    const QString uf = sectorCode.left(2);
    // Sector codes beginning with 33 give desc332010.dbf for a 2010 file and descr33.dbf
    // otherwise.
    return IsSector2010File(geoFileName, yToo) ? QStringLiteral("desc") + uf + QStringLiteral("2010.dbf")
                                               : QStringLiteral("descr") + uf + QStringLiteral(".dbf");
}

bool SectorListUsesPrefix(const QString& geoFileName)
{
    const QChar first = at(geoFileName, 1);
    if (first < QLatin1Char('1') || first > QLatin1Char('9')) return false;
    return geoFileName.size() == 7 || at(geoFileName.toUpper(), 8) == QLatin1Char('R');
}

bool IsEmptyDescriptionField(const QString& text)
{
    if (text.trimmed().isEmpty() || text.startsWith(QLatin1String("    "))) return true;
    // Only the first NADA in the text is looked at, and only in upper case; further in than index
    // 4 it is part of a real description.
    const qsizetype nada = text.indexOf(QLatin1String("NADA"));
    return nada == 0 || nada == 1 || nada == 3 || nada == 4;
}

QStringList SectorDescriptionLines(const QString& code, const SectorDescription& d)
{
    QStringList lines{QStringLiteral("SETOR = ") + code, QStringLiteral("Ponto Inicial e Final do setor "),
                      QString(34, QLatin1Char('-')) + QLatin1Char(' '), d.points};
    struct Section {
        // Refers to the caller's description without copying it, so a section must not outlive the
        // call.
        const QString& text;
        const char* title;
        int rule;
    };
    const Section sections[] = {
        {d.perimeter, "Descrição do Perímetro ", 30},
        {d.innerSectors, "Setores a serem excluidos da área setorial do setor (setor interno) ", 81},
        {d.agglomerations, "Aglomerados rurais somente os identificados incluídos no setor ", 72},
    };
    for (const Section& s : sections) {
        // The first empty section ends the list, so a filled one after it is not printed either.
        if (IsEmptyDescriptionField(s.text)) break;
        lines << QStringLiteral(" ") << QString::fromUtf8(s.title)
              << QString(s.rule, QLatin1Char('-')) + QLatin1Char(' ') << s.text;
    }
    return lines;
}

} // namespace census
