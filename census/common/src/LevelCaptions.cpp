/*
 * Turns the level key in a census file name into a caption, a unit noun, a table name and tool
 * states. A key is either a level word, matched by its start in kWordRules, or a code starting
 * with 1 to 9, matched by length and tag in kSectorRules. In both tables the first rule that holds
 * and exists in the caption variant decides. LevelKeyOf cuts out the key and DescribeLevelKey
 * describes it; DescribeLevel and DescribeSectorFile also store the table name in the shared
 * DtbTable. Place names come through a lookup the caller passes in.
 */
#include "common/LevelCaptions.h"

#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"

#include <bde/table.h>
#include <vcl/classes.h>
#include <vcl/controls.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

#include <array>
#include <vector>

namespace census {

namespace {

// Characters `first`..`first+count-1` (from 1) of the key.
QString at(const QString& key, int first, int count) { return key.mid(first - 1, count); }

// With `upper` set only the key is put in capitals, so the word must already be in capitals.
// "Brasil03" then matches "BRASIL"; with it off, the case must agree exactly.
bool startsWith(const QString& key, const char* word, bool upper)
{
    const QString w = QString::fromUtf8(word);
    return upper ? key.left(w.size()).toUpper() == w : key.left(w.size()) == w;
}

// One level word and its caption. Only the start of the key is compared, so a year or other ending
// after the word does not matter.
struct WordRule {
    const char* prefix;
    bool upper;
    const char* caption;
};

// Level words; the order carries meaning (longer words before their prefixes).
const std::array<WordRule, 40> kWordRules = {{
    {"REGIOESMETROPOLITANAS", true, "Região Metropolitana"},
    {"RMSEPARADOSRIDE", true, "Região Metropolitana"},
    {"BRASILMUNICIPIO04", true, "Brasil - Toda as Subareas"},
    {"BRASILMUNICIPIO", true, "Brasil - Todo os municípios Brasil"},
    {"MUNICIPIO", true, "Brasil - Todo os municípios Brasil"},
    {"REGIAO", true, "Região Geográfica"},
    {"MESORREGIAO", true, "Mesorregião"},
    {"MICRORREGIAO", true, "Microrregião"},
    {"UNIDADEFEDERACAO", true, "Unidades da Federação"},
    {"BRASIL", true, "Brasil - Geral"},
    {"Acre", false, "Acre"},
    {"Alagoas", false, "Alagoas"},
    {"Amapa", false, "Amapa"},
    {"Amazonas", false, "Amazonas"},
    {"Bahia", false, "Bahia"},
    {"Ceara", false, "Ceara"},
    {"DistritoFederal", false, "Distrito Federal"},
    {"EspiritoSanto", false, "Espirito Santo"},
    {"Goias", false, "Goias"},
    {"Maranhao", false, "Maranhao"},
    {"MatoGrossoSul", false, "Mato Grosso Sul"},
    {"MatoGrosso", false, "Mato Grosso"},
    {"MinasGerais", false, "Minas Gerais"},
    {"Paraiba", false, "Paraíba"},
    {"Parana", false, "Paraná"},
    {"Para", false, "Pará"},
    {"Pernambuco", false, "Pernambuco"},
    {"Piaui", false, "Piaui"},
    {"RioJaneiro", false, "Rio Janeiro"},
    {"RioGrandeNorte", false, "Rio Grande do Norte"},
    {"RioGrandeSul", false, "Rio Grande do Sul"},
    {"Rondonia", false, "Rondonia"},
    {"Roraima", false, "Roraima"},
    {"SantaCatarina", false, "Santa Catarina"},
    {"SaoPaulo", false, "Sao Paulo"},
    {"Sergipe", false, "Sergipe"},
    {"Tocantins", false, "Tocantins"},
    {"Mundo", false, "Mundo"},
    {"Mercosul", false, "Mercosul"},
    {"Setor", false, "Setor"},
}};

// The 27 state words (rules 11 to 37).
bool isStateWord(const QString& key)
{
    // The bounds follow the row order of kWordRules: index 10 is Acre and 36 is Tocantins. A row
    // added before or among the states must move them, and a row put ahead of index 2 also upsets
    // the skip in DescribeLevelKey.
    for (int i = 10; i <= 36; ++i)
        if (startsWith(key, kWordRules[i].prefix, false)) return true;
    return false;
}

enum Table { Municipio, Distrito, UnidadeFederacao };

// A rule for keys that start with a code. Places count from 1, so a tag at place 8 follows a
// 7-character code and one at place 10 a 9-character code. The caption is prefix, separator,
// looked-up name and suffix, in that order.
struct SectorRule {
    int place;       // 0: the key has exactly 7 characters; 8 or 10: tag place
    const char* tag; // tag at that place
    Table table;
    int prefixLength; // 0: the whole key
    const char* separator;
    const char* suffix;     // variant Chooser
    bool stateWide = false; // and characters 3-6 are "0000"
};

const char* const kSepWide = " -   ";
const char* const kSep = " - ";
const char* const kSepDistrict = " - distrito ";

// Order matters, because a short tag also matches longer ones: Y0 to Y4 stand before Y, R2010
// before R, A2010 before A, and the state-wide R before the plain one. ruleText picks its cases by
// position here, with S1 at index 0, so inserting or moving a row means renumbering those cases
// too.
const std::array<SectorRule, 31> kSectorRules = {{
    {0, "", Municipio, 0, kSepWide, " -  Setores Urbanos "},
    {8, "M", Municipio, 7, kSepWide, " - MDS - Todos os Setores "},
    {8, "X", Municipio, 7, kSep, " - Todos os Setores(Sinopse)"},
    {8, "Y0", Municipio, 7, kSep, " - Todos os Setores(Universo)"},
    {8, "Y1", Municipio, 7, kSep, " - Todos os Setores(Universo)"},
    {8, "Y2", Municipio, 7, kSep, " - Todos os Setores(Universo)"},
    {8, "Y3", Municipio, 7, kSep, " - Todos os Setores(Universo)"},
    {8, "Y4", Municipio, 7, kSep, " - Todos os Setores(Universo)"},
    {8, "Y", Municipio, 7, kSep, " - Todos os Setores(Universo)"},
    {8, "A2010", Municipio, 7, kSep, " - Área de ponderação(Amostra) - 2010 "},
    {10, "E2010", Distrito, 9, kSepDistrict, " - Todos os Setores(Universo) "},
    {8, "E2010", Municipio, 7, kSep, " - Todos os Setores(Universo/Entorno) - 2010 "},
    {8, "U2010", Municipio, 7, kSep, " - Setores Urbanos(Sinopse) "},
    {8, "R2010", Municipio, 7, kSep, " - Setores Rurais(Sinopse) "},
    {10, "R2010", Distrito, 9, kSepDistrict, " - Setores Rurais(Sinopse) "},
    {10, "U2010", Distrito, 9, kSepDistrict, " - Setores Urbanos(Sinopse) "},
    {10, "X", Distrito, 9, kSepDistrict, " - Todos os Setores(Sinopse) "},
    {10, "Y0", Distrito, 9, kSep, " - Todos os Setores(Universo)"},
    {10, "Y1", Distrito, 9, kSep, " - Todos os Setores(Universo)"},
    {10, "Y2", Distrito, 9, kSep, " - Todos os Setores(Universo)"},
    {10, "Y3", Distrito, 9, kSep, " - Todos os Setores(Universo)"},
    {10, "Y4", Distrito, 9, kSep, " - Todos os Setores(Universo/Rendimento)"}, // VariableEntry only
    {10, "Y", Distrito, 9, kSepDistrict, " - Todos os Setores(Universo) "},
    {10, "M", Distrito, 9, kSep, "(Distrito) - MDS - Todos os Setores "},
    {8, "R", UnidadeFederacao, 7, kSep, " - Setores Rurais ", true},
    {8, "R", Municipio, 7, kSep, " - Setores Rurais "},
    {8, "B", Municipio, 7, kSep, " - Bairros do município "},
    {8, "A", Municipio, 7, kSep, " - Área de ponderação "},
    {8, "F", Municipio, 7, kSep, " - Favelas do município "},
    {8, "S", Municipio, 7, kSep, " - Subdistrito do município "},
    {8, "D", Municipio, 7, kSep, " - Distrito do município "},
}};

// The separator and suffix of rule `index` (0 for S1) in a variant; false
// when the rule does not exist in that variant.
bool ruleText(int index, CaptionVariant v, QString& separator, QString& suffix)
{
    // Both texts start as the table gives them; the switch changes only what a variant words
    // differently.
    const SectorRule& r = kSectorRules[index];
    separator = QString::fromUtf8(r.separator);
    suffix = QString::fromUtf8(r.suffix);
    const bool chooser = v == CaptionVariant::Chooser;
    const int s = index + 1; // the rule's number S1..S31
    // Chooser keeps the table's plain "(Universo)". The other variants name the subject, so Y0 at
    // place 8 ends in "(Universo/Cor e Raça)".
    auto universo = [&](const char* what) {
        if (!chooser)
            suffix =
                QStringLiteral(" - Todos os Setores(Universo/") + QString::fromUtf8(what) + QLatin1Char(')');
    };
    switch (s) {
    case 1:
    case 2:
        if (v == CaptionVariant::VariableEntry || v == CaptionVariant::ImportEntry ||
            v == CaptionVariant::IndicatorInclusion)
            separator = QString::fromUtf8(kSep);
        if (s == 2 && v == CaptionVariant::IndicatorInclusion)
            suffix = QStringLiteral(" - MDS - Todos Setores ");
        break;
    case 4:
    case 18: universo("Cor e Raça"); break;
    case 5:
    case 19: universo("Idade"); break;
    case 6:
    case 20: universo("Instrução"); break;
    case 7:
    case 21: universo("Responsável"); break;
    case 8: universo("Rendimento"); break;
    case 9: universo(" Domicílio"); break;
    case 10:
    case 12:
        if (!chooser) separator = QStringLiteral(" -  ");
        break;
    case 13:
        if (v == CaptionVariant::IndicatorEntry) separator = QStringLiteral(" -  ");
        break;
    // In the other variants the loop in describeSectorKey moves on, and a key with Y4 at place 10
    // is taken by S23, whose tag Y matches it as well.
    case 22: return v == CaptionVariant::VariableEntry;
    case 23:
        if (!chooser) suffix = QStringLiteral(" - Todos os Setores(Universo/ Domicílio) ");
        break;
    case 24:
        if (v == CaptionVariant::VariableEntry || v == CaptionVariant::ImportEntry) {
            separator = QString::fromUtf8(kSepDistrict);
            suffix = QStringLiteral(" - MDS - Todos os Setores ");
        }
        break;
    default: break;
    }
    return true;
}

// A key too short to reach the tag yields a shorter or empty piece, which never equals the tag, so
// no length check is needed.
bool tagAt(const QString& key, int place, const char* tag)
{
    const QString t = QString::fromLatin1(tag);
    return at(key, place, t.size()) == t;
}

// Place 0 tests the length alone and not that the characters are digits, so a caller that needs a
// code must check IsCodeNamed first.
bool ruleHolds(const SectorRule& r, const QString& key)
{
    if (r.place == 0) return key.size() == 7;
    if (!tagAt(key, r.place, r.tag)) return false;
    // "3100000R" has "0000" as characters 3 to 6 and meets the state-wide rule. "3112345R" has
    // "1234" there, fails, and goes on to the municipal R rule.
    return !r.stateWide || at(key, 3, 4) == QLatin1String("0000");
}

// The names carry no extension; the lookup made by TerritorialNames adds ".dbf".
const char* tableName(Table t)
{
    switch (t) {
    case Municipio: return "dtb_municipio";
    case Distrito: return "dtb_distrito";
    case UnidadeFederacao: return "Dtb_Unidadefederacao";
    }
    return "";
}

} // namespace

// Takes what lies between the last underscore and the first dot after it: "a.b_c_Bahia10.shp"
// gives "Bahia10". Without such a dot the rest of the name is the key, and without an underscore
// the key is empty.
QString LevelKeyOf(const QString& fileName)
{
    const int underscore = fileName.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0) return QString();
    const int dot = fileName.indexOf(QLatin1Char('.'), underscore + 1);
    return fileName.mid(underscore + 1, dot < 0 ? -1 : dot - underscore - 1);
}

// The case must agree here, unlike for the level words in DescribeLevelKey. Only the start is
// compared, so "Bahia10" counts as known through "Bahia".
bool IsKnownLevel(const QString& levelKey)
{
    static const char* const kKnown[] = {"Brasil",          "Unidadefederacao",
                                         "mesorregiao",     "microrregiao",
                                         "Brasilmunicipio", "Regiao",
                                         "MinasGerais",     "Regioesmetropolitanas",
                                         "RMseparadosride", "Acre",
                                         "Alagoas",         "Amapa",
                                         "Amazonas",        "Bahia",
                                         "Ceara",           "DistritoFederal",
                                         "EspiritoSanto",   "Goias",
                                         "Maranhao",        "MatoGrosso",
                                         "MatoGrossoSul",   "Para",
                                         "Paraiba",         "Parana",
                                         "Pernambuco",      "Piaui",
                                         "RioJaneiro",      "RioGrandeNorte",
                                         "RioGrandeSul",    "MercoSul",
                                         "Rondonia",        "Roraima",
                                         "SantaCatarina",   "Mundo",
                                         "SaoPaulo",        "Sergipe",
                                         "Tocantins"};
    for (const char* w : kKnown)
        if (startsWith(levelKey, w, false)) return true;
    return false;
}

// A leading 0 does not count as a code. The empty test must come first, since key[0] needs a
// character to read.
bool IsCodeNamed(const QString& levelKey)
{
    return !levelKey.isEmpty() && levelKey[0] >= QLatin1Char('1') && levelKey[0] <= QLatin1Char('9');
}

// The returned function opens and closes the table on each call. It captures nothing, so AppDir is
// read when a name is looked up and not when the function is made.
NameLookup TerritorialNames()
{
    return [](const QString& table, const QString& key) -> std::optional<QString> {
        try {
            bde::TTable t;
            t.setDatabaseName(AppDir);
            t.setTableName(table + QStringLiteral(".dbf"));
            // FindKey searches the current index, so the index has to be set and the key has to
            // have the form stored under "cod".
            t.setIndexName(QStringLiteral("cod"));
            t.Open();
            std::optional<QString> name;
            // The name is taken from the second column; the field count check keeps a one-column
            // table from being read past its end.
            if (t.FindKey(key) && t.FieldCount() > 1) name = t.Fields[1].AsString().trimmed();
            t.Close();
            return name;
        } catch (const bde::EDatabaseError&) {
            // A missing or broken table: the caption goes without a name.
            return std::nullopt;
        }
    };
}

namespace {

LevelDescription describeSectorKey(const QString& levelKey, CaptionVariant variant, const NameLookup& lookup)
{
    for (size_t i = 0; i < kSectorRules.size(); ++i) {
        const SectorRule& r = kSectorRules[i];
        if (!ruleHolds(r, levelKey)) continue;
        QString separator, suffix;
        if (!ruleText(int(i), variant, separator, suffix)) continue;
        const QString table = QString::fromLatin1(tableName(r.table));
        // The search key can be shorter than the code shown: 6 of the 7 characters for
        // municipality and state tables, but all 9 for districts.
        const int keyLength = r.table == Distrito ? 9 : 6;
        // The original read whatever record the search stopped on; a key that
        // is not in the table now gives no name rather than another place's.
        QString name;
        // Without a lookup, or when it finds nothing, the name stays empty, but the caption and
        // the table name are still returned.
        if (lookup)
            if (auto found = lookup(table, levelKey.left(keyLength))) name = *found;
        const QString prefix = r.prefixLength ? levelKey.left(r.prefixLength) : levelKey;
        return {prefix + separator + name + suffix, table};
    }
    return {};
}

// The description's table becomes DtbTable; its caption is returned.
std::optional<QString> keepTable(const LevelDescription& d)
{
    // Word captions and unmatched keys carry no table, and DtbTable then keeps the value it had
    // before the call.
    if (d.table) DtbTable = *d.table;
    return d.caption;
}

} // namespace

// Tries the level words first, then the sector rules if the key starts with 1 to 9. Any other key
// gives an empty description. The lookup is called only for a code that meets a sector rule.
LevelDescription DescribeLevelKey(const QString& levelKey, CaptionVariant variant, const NameLookup& lookup)
{
    for (size_t i = 0; i < kWordRules.size(); ++i) {
        const WordRule& r = kWordRules[i];
        // Index 2 is BRASILMUNICIPIO04. With it skipped, such a key falls to the shorter
        // BRASILMUNICIPIO rule and gets the caption for all municipalities.
        if (i == 2 && variant == CaptionVariant::IndicatorInclusion) continue;
        if (startsWith(levelKey, r.prefix, r.upper)) return {QString::fromUtf8(r.caption), std::nullopt};
    }
    if (IsCodeNamed(levelKey)) return describeSectorKey(levelKey, variant, lookup);
    return {};
}

// Besides returning the caption, a sector key changes DtbTable, even when no place name was found.
std::optional<QString> DescribeLevel(const QString& levelKey, CaptionVariant variant,
                                     const NameLookup& lookup)
{
    return keepTable(DescribeLevelKey(levelKey, variant, lookup));
}

// Goes straight to the sector rules, with neither the word list nor the digit check. A
// seven-character word such as "Alagoas" would meet S1 here, so the caller must already know that
// the key is a code.
std::optional<QString> DescribeSectorFile(const QString& levelKey, CaptionVariant variant,
                                          const NameLookup& lookup)
{
    return keepTable(describeSectorKey(levelKey, variant, lookup));
}

std::optional<QString> LevelUnitNoun(const QString& key)
{
    if (startsWith(key, "REGIOESMETROPOLITANAS", true) || startsWith(key, "RMSEPARADOSRIDE", true))
        return QStringLiteral("Região Metropolitana");
    // Has to come before the BRASIL test, which matches these keys too.
    if (startsWith(key, "BRASILMUNICIPIO", true)) return QStringLiteral("Município");
    if (startsWith(key, "REGIAO", true)) return QStringLiteral("Região Geográfica");
    if (startsWith(key, "MESORREGIAO", true)) return QStringLiteral("Mesorregião");
    if (startsWith(key, "MICRORREGIAO", true)) return QStringLiteral("Microrregião");
    if (startsWith(key, "UNIDADEFEDERACAO", true)) return QStringLiteral("Unidade da Federação");
    if (startsWith(key, "BRASIL", true)) return QStringLiteral("Brasil");
    if (isStateWord(key)) return QStringLiteral("Município");
    if (startsWith(key, "Mundo", false) || startsWith(key, "Mercosul", false)) return QStringLiteral("País");
    if (IsCodeNamed(key)) {
        static const QString sectorTags = QStringLiteral("MXYRU");
        const QString c8 = at(key, 8, 1), c10 = at(key, 10, 1);
        // QString::contains is true for an empty string, so without the isEmpty checks a key too
        // short for place 8 or 10 would count as a sector.
        if (key.size() == 7 || (!c8.isEmpty() && sectorTags.contains(c8)) ||
            (!c10.isEmpty() && sectorTags.contains(c10)))
            return QStringLiteral("Setor");
        if (c8 == QLatin1String("B")) return QStringLiteral("Bairro");
        if (c8 == QLatin1String("S")) return QStringLiteral("Subdistrito");
        if (c8 == QLatin1String("A")) return QStringLiteral("Área de ponderação");
        if (c8 == QLatin1String("E")) return QStringLiteral("Entorno");
        if (c8 == QLatin1String("F")) return QStringLiteral("Favela");
        if (c8 == QLatin1String("D")) return QStringLiteral("Distrito");
    }
    return std::nullopt;
}

// Looks for the file in the data folder, then in the application folder. If neither has it, the
// user gets a message, the cursor is reset and the list keeps its old content. Trying the
// application folder changes the current directory, and both ways out of that branch set it to
// DataDir.
bool ReadYearCodes(vcl::TStrings& list)
{
    QString file = InFolder(DataDir, QStringLiteral("codigo_ano.txt"));
    if (!win::FileExists(file)) {
        win::SetCurrentDir(AppDir);
        file = InFolder(AppDir, QStringLiteral("codigo_ano.txt"));
        if (!win::FileExists(file)) {
            vcl::ShowMessage(QStringLiteral("Não contêm arquivo de códigos de ano"));
            win::SetCurrentDir(DataDir);
            vcl::Screen->SetCursor(vcl::crDefault);
            return false;
        }
        win::SetCurrentDir(DataDir);
    }
    QFile f(win::resolvePath(file));
    // A file that exists but cannot be opened raises an exception instead of returning false. The
    // list has not been cleared yet at this point.
    if (!f.open(QIODevice::ReadOnly)) throw win::EInOutError(QStringLiteral("I/O error 5"), 5);
    QByteArray all = f.readAll();
    QList<QByteArray> lines = all.split('\n');
    // A newline at the end of the file makes split give one empty piece too many. An empty file
    // also gives one empty piece, which the size check keeps, so the list then gets a single
    // entry.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    list.Clear();
    for (QByteArray line : lines) {
        // Splitting at the newline leaves the carriage return of a Windows line end in place.
        if (line.endsWith('\r')) line.chop(1);
        list.Add(win::column(line, 1, 30));
    }
    return true;
}

// M, X and Y count whatever follows them, while U, E, R and A count only with 2010: "1234567R"
// gives false and "1234567R2010" true. A2010 counts at place 8 only.
bool HasSectorYearTag(const QString& key)
{
    for (const char* t : {"M", "X", "Y"})
        if (tagAt(key, 8, t)) return true;
    for (const char* t : {"U2010", "E2010", "R2010", "A2010"})
        if (tagAt(key, 8, t)) return true;
    for (const char* t : {"Y", "M", "X"})
        if (tagAt(key, 10, t)) return true;
    for (const char* t : {"U2010", "E2010", "R2010"})
        if (tagAt(key, 10, t)) return true;
    return false;
}

// The digit check comes first because the length test alone would also accept seven-letter level
// words.
bool IsConvertibleSectorKey(const QString& key)
{
    if (!IsCodeNamed(key)) return false;
    return key.size() == 7 || HasSectorYearTag(key);
}

// The first test that fits decides, so the order is part of the rules. Tags match by their start,
// which lets a one-letter tag also catch its longer forms.
LevelTools ToolsForLevel(const QString& key)
{
    using TS = ToolState;
    const LevelTools all{TS::Enabled, TS::Enabled, TS::Enabled};
    // A known word sets the first tool and leaves the other two as they are. A key that is neither
    // known nor a code enables all three in the next test.
    if (IsKnownLevel(key)) return {TS::Enabled, TS::Unchanged, TS::Unchanged};
    if (!IsCodeNamed(key) || key.size() == 7) return all;
    // Comes before the 2010 tags, so "1234567R" and "1234567R2010" both enable all three tools.
    if (tagAt(key, 8, "R")) return all;
    for (const char* t : {"B", "S", "F"})
        if (tagAt(key, 8, t)) return {TS::Enabled, TS::Disabled, TS::Disabled};
    if (tagAt(key, 8, "E2010") || tagAt(key, 10, "E2010") || tagAt(key, 10, "A2010"))
        return {TS::Enabled, TS::Disabled, TS::Enabled};
    // A2010 at place 8 is caught here by its first letter and disables the third tool; at place 10
    // the test above has already enabled it.
    if (tagAt(key, 8, "A") || tagAt(key, 8, "D")) return {TS::Enabled, TS::Disabled, TS::Disabled};
    for (const char* t : {"M", "Y", "X"})
        if (tagAt(key, 8, t) || tagAt(key, 10, t)) return {TS::Enabled, TS::Disabled, TS::Enabled};
    for (const char* t : {"U2010", "R2010"})
        if (tagAt(key, 8, t) || tagAt(key, 10, t)) return {TS::Enabled, TS::Disabled, TS::Enabled};
    return all;
}

} // namespace census
