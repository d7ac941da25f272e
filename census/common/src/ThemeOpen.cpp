/*
 * Holds the tables behind the theme menu and the theme chooser, and turns a choice into the names
 * needed to open its data file. A chooser page and item lead to an index into the entry list; a
 * label leads to the same index by search. The entry then gives the dialog's folder, and the
 * picked file gives the base names. The tables are tied together by position, so their order is
 * part of the data.
 */
#include "common/ThemeOpen.h"

#include "common/LevelCaptions.h"

#include <algorithm>

namespace census {

const std::vector<ThemeEntry>& ThemeEntries()
{
    // The chooser pages refer to these rows by index 0 to 12, so a row inserted or moved here
    // needs the same change there. The caption also serves as a folder name, which is why it can
    // differ from the chooser's text: Pessoas-Domicílio here, Pessoas/Domicílio there.
    static const std::vector<ThemeEntry> entries{
        {QStringLiteral("Label4"), QStringLiteral("Posição e Extensão"), QStringLiteral("posi*.dbf"), true,
         false},
        {QStringLiteral("Label5"), QStringLiteral("Características das Pessoas-Domicílio"),
         QStringLiteral("pess*.dbf")},
        {QStringLiteral("Label6"), QStringLiteral("Vida e Risco de Vida"), QStringLiteral("vida*.dbf")},
        {QStringLiteral("Label7"), QStringLiteral("Educação"), QStringLiteral("educ*.dbf")},
        {QStringLiteral("Label8"), QStringLiteral("Saúde"), QStringLiteral("saud*.dbf")},
        {QStringLiteral("Label9"), QStringLiteral("Habitação"), QStringLiteral("habi*.dbf")},
        {QStringLiteral("Label10"), QStringLiteral("MIgração"), QStringLiteral("migr*.dbf")},
        {QStringLiteral("Label11"), QStringLiteral("Participação Política"), QStringLiteral("part*.dbf")},
        {QStringLiteral("Label12"), QStringLiteral("Estrutura Empresarial"), QStringLiteral("empr*.dbf")},
        {QStringLiteral("Label13"), QStringLiteral("Agropecuária"), QStringLiteral("agro*.dbf")},
        {QStringLiteral("Label14"), QStringLiteral("Instituições Financeiras"), QStringLiteral("inst*.dbf")},
        {QStringLiteral("Label15"), QStringLiteral("Finanças Públicas"), QStringLiteral("fina*.dbf")},
        {QStringLiteral("Label2"), QStringLiteral("Sociedade, Economia e Território "),
         QStringLiteral("sinte*.dbf"), false, true},
    };
    return entries;
}

int ThemeEntryIndex(const QString& label)
{
    const std::vector<ThemeEntry>& e = ThemeEntries();
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i].label == label) return int(i);
    // No match gives -1, which must be checked before it is used as an index.
    return -1;
}

const std::vector<ThemeHeading>& ThemeHeadings()
{
    static const std::vector<ThemeHeading> headings{
        {QStringLiteral("Label18"), QStringLiteral("Território")},
        {QStringLiteral("Label17"), QStringLiteral("População e Condições de Vida")},
        {QStringLiteral("Label16"), QStringLiteral("Produção de Bens e Serviços")},
        {QStringLiteral("Label1"), QStringLiteral("Síntese Estatística"), true},
    };
    return headings;
}

const std::vector<ThemePage>& ThemeChooserPages()
{
    // The last list of each page runs parallel to its items and needs the same length. Page 1,
    // item 2 is Educação and leads to entry 3, the educ*.dbf row.
    static const std::vector<ThemePage> pages{
        {QStringLiteral("Estrutura Administrativa e Recurso para Gestão"),
         QStringLiteral("RadioGroup1"),
         {QStringLiteral("Posição e Extensão")},
         1,
         {0}},
        {QStringLiteral("População e Condições de Vida"),
         QStringLiteral("RadioGroup2"),
         {QStringLiteral("Características das Pessoas/Domicílio"), QStringLiteral("Vida e Risco de Vida"),
          QStringLiteral("Educação"), QStringLiteral("Saúde"), QStringLiteral("Habitação"),
          QStringLiteral("Migração"), QStringLiteral("Participação Política")},
         2,
         {1, 2, 3, 4, 5, 6, 7}},
        {QStringLiteral("Produção de Bens e Serviços"),
         QStringLiteral("RadioGroup3"),
         {QStringLiteral("Estrutura Empresarial"), QStringLiteral("Agropecuária"),
          QStringLiteral("Instituições Financeiras"), QStringLiteral("Finanças Públicas")},
         2,
         {8, 9, 10, 11}},
        {QStringLiteral("Síntese Estatística"),
         QStringLiteral("RadioGroup4"),
         {QStringLiteral("Sociedade, Economia e Território")},
         1,
         {12}},
    };
    return pages;
}

std::optional<ThemeChoice> ThemeChoiceOf(int page, int item)
{
    const std::vector<ThemePage>& pages = ThemeChooserPages();
    if (page < 0 || page >= int(pages.size())) return std::nullopt;
    const ThemePage& p = pages[size_t(page)];
    // An item of -1, the usual value of a radio group with nothing chosen, ends here without a
    // choice.
    if (item < 0 || item >= p.items.size()) return std::nullopt;
    ThemeChoice c;
    // The synthesis page hands its tab's name, the others their item's text.
    c.themeName = p.radioGroup == QLatin1String("RadioGroup4") ? p.caption : p.items[item];
    // Compares the item's exact text, so rewording either of these two items in the page table
    // would change the flag.
    c.marksChooserUsed = p.items[item] != QStringLiteral("Educação") &&
                         p.items[item] != QStringLiteral("Participação Política");
    c.entry = p.entries[size_t(item)];
    return c;
}

QString ThemeDialogFolder(const ThemeEntry& entry, const QString& dataDir)
{
    // The plain entry opens in the data folder itself, the others in a subfolder named by their
    // caption.
    return entry.plainDataDir ? dataDir : dataDir + QStringLiteral("\\") + entry.caption;
}

ThemeOpenNames ThemeOpenNamesOf(const ThemeEntry& entry, const QString& file, const QString& folder,
                                bool inHomeDir, const QString& homeDir, const QString& chooserName)
{
    ThemeOpenNames n;
    // The plain entry has no fixed theme name and takes the one the chooser handed over.
    n.themeName = entry.plainDataDir ? chooserName : entry.caption;
    n.themeTableOpen = !inHomeDir;
    n.dataDir = inHomeDir ? homeDir : folder;
    // Accepts both separators. Without one, both searches give -1 and the name starts at 0, so the
    // whole text is kept.
    const qsizetype slash = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    n.baseDbfName = file.mid(slash + 1);
    const qsizetype dot = n.baseDbfName.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot, so educ.v1.dbf gives educ.v1; a name whose only dot comes first stays
    // whole.
    n.baseFileName = dot > 0 ? n.baseDbfName.left(dot) : n.baseDbfName;
    if (entry.setsLevelNames) n.levelKey = LevelKeyOf(file);
    return n;
}

} // namespace census
