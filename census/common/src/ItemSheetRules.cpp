/*
 * Composes the fixed texts of the item sheets and the file name they are saved under. The
 * geographic key and the data set name yield a noun for the unit, from which ItemSheetHeadings
 * builds titles and column headings as a list of cells with row and column. Row numbers are set
 * separately for each kind of sheet, and code that reads the data below relies on them. The
 * remaining functions choose where an item's name comes from and force the XLS extension.
 */
#include "common/ItemSheetRules.h"

#include "common/LevelCaptions.h"

namespace census {

namespace {

// Positions count from 1. Past the end the result is empty, so comparisons on short keys fail
// without a length check.
QString charAt(const QString& key, int oneBased) { return key.mid(oneBased - 1, 1); }

bool codeNamed(const QString& g) { return IsCodeNamed(g); }

// TForm8's own noun for code-named keys.
QString itemInfoSectorNoun(const QString& g)
{
    const QString c8 = charAt(g, 8), c10 = charAt(g, 10);
    // This test precedes the letters below, so an X or Y in position 10 gives "Setor" even when
    // position 8 holds a B or D.
    if (g.size() == 7 || c8 == QLatin1String("R") || c8 == QLatin1String("X") || c8 == QLatin1String("Y") ||
        c10 == QLatin1String("X") || c10 == QLatin1String("Y") || c8 == QLatin1String("U"))
        return QStringLiteral("Setor");
    if (c8 == QLatin1String("B")) return QStringLiteral("Bairro");
    if (c8 == QLatin1String("S")) return QStringLiteral("Subdistrito");
    if (c8 == QLatin1String("A")) return QStringLiteral("Área de ponderação");
    if (c8 == QLatin1String("F")) return QStringLiteral("Favela");
    if (c8 == QLatin1String("D")) return QStringLiteral("Distrito");
    return {};
}

bool censusOverride(ItemSheetKind kind, const QString& base)
{
    // Data sets starting with "censo2010" count for Items and ItemInfo but not for Selection;
    // Category and Subdistrict take no override.
    switch (kind) {
    case ItemSheetKind::Selection: return base.startsWith(QLatin1String("censo2007"));
    case ItemSheetKind::Items:
    case ItemSheetKind::ItemInfo:
        return base.startsWith(QLatin1String("censo2007")) || base.startsWith(QLatin1String("censo2010"));
    default: return false;
    }
}

void addCaptionRows(std::vector<HeadingCell>& cells, int firstRow, const QStringList& lines)
{
    // Spreads five caption lines over three rows, as 0, 1 with 2, and 3 with 4. Missing lines
    // count as empty, so the three cells are written even for a short list.
    auto line = [&](int i) { return i < lines.size() ? lines[i] : QString(); };
    cells.push_back({firstRow, 1, line(0)});
    cells.push_back({firstRow + 1, 1, line(1) + line(2)});
    cells.push_back({firstRow + 2, 1, line(3) + line(4)});
}

void addColumnHeadings(std::vector<HeadingCell>& cells, int row, const QString& noun, const QString& nameNoun)
{
    cells.push_back({row, 1, QStringLiteral("Código ") + noun});
    cells.push_back({row, 2, QStringLiteral("Nome ") + nameNoun});
    cells.push_back({row, 3, QStringLiteral("Valor")});
    cells.push_back({row, 4, QStringLiteral(" ")});
    cells.push_back({row, 5, QStringLiteral(" ")});
}

QString unitLine(const QString& unit) { return QStringLiteral("Unidade de Medida : ") + unit; }

} // namespace

QString ItemSheetNoun(ItemSheetKind kind, const QString& g, const QString& base)
{
    QString noun;
    if (kind == ItemSheetKind::ItemInfo && codeNamed(g))
        noun = itemInfoSectorNoun(g);
    else
        noun = LevelUnitNoun(g).value_or(QString());
    // Runs last so that the key's ending overrules the noun found above: on an Items sheet with
    // base "censo2010", a key ending in "03" gives "Município".
    if (censusOverride(kind, base)) {
        if (g.endsWith(QLatin1String("03"))) noun = QStringLiteral("Município");
        if (g.endsWith(QLatin1String("04"))) noun = QStringLiteral("Subarea");
    }
    return noun;
}

QString ItemSheetNameNoun(const QString& noun)
{
    // The accented noun needs QStringLiteral, since QLatin1String would read its UTF-8 bytes as
    // separate characters.
    if (noun == QLatin1String("Setor") || noun == QStringLiteral("Área de ponderação"))
        return QStringLiteral("Município");
    return noun;
}

QString JoinedGroupNames(const QStringList& names)
{
    // Without names a single blank is returned rather than an empty text.
    return names.isEmpty() ? QStringLiteral(" ") : names.join(QStringLiteral(", "));
}

std::vector<HeadingCell> ItemSheetHeadings(ItemSheetKind kind, const ItemSheetHeadingInputs& in)
{
    const QString noun = ItemSheetNoun(kind, in.geoFileName, in.baseFileName);
    const QString nameNoun = ItemSheetNameNoun(noun);
    std::vector<HeadingCell> cells;
    switch (kind) {
    case ItemSheetKind::Items:
    case ItemSheetKind::Category: {
        QString title;
        // The category title names no unit, though the column headings below still use the noun.
        // With a single class, the count text goes before the noun.
        if (kind == ItemSheetKind::Category)
            title = QStringLiteral("  Tabela de valores por Ítem Geográfico  ");
        else if (in.classCount == 1)
            title = QStringLiteral("  Tabela de valores para os ") + in.firstClassCountText +
                    QStringLiteral("  ") + noun + QStringLiteral(" da variável: ");
        else
            title = QStringLiteral("  Tabela de valores por ") + noun + QStringLiteral(" da variável: ");
        cells.push_back({1, 1, title});
        // Captions take rows 2 to 4, which fixes the unit line at 5 and the headings at 6.
        addCaptionRows(cells, 2, in.captionLines);
        cells.push_back({5, 1, unitLine(in.unitText)});
        addColumnHeadings(cells, 6, noun, nameNoun);
        break;
    }
    case ItemSheetKind::Selection:
        if (in.groupSelection) {
            cells.push_back({1, 1,
                             QStringLiteral("  Tabela de valores por ") + noun + QStringLiteral(" da(s) ") +
                                 in.groupCaption});
            cells.push_back({2, 1, JoinedGroupNames(in.groupNames)});
        } else {
            cells.push_back({1, 1, QStringLiteral("  Tabela de valores por ") + noun});
        }
        // Everything sits one row lower than on the Items sheet because row 2 is kept for the
        // group names; without a group selection that row gets no cell, but the rest does not move
        // up.
        addCaptionRows(cells, 3, in.captionLines);
        cells.push_back({6, 1, unitLine(in.unitText)});
        addColumnHeadings(cells, 7, noun, nameNoun);
        break;
    case ItemSheetKind::ItemInfo:
        // Name and code go in rows 3 and 4 as pairs of caption and value, and the table headings
        // follow in row 5; ItemChartLayoutOf depends on this arrangement.
        cells.push_back({1, 1, QStringLiteral("  Informações do ítem selecionado - ") + noun});
        cells.push_back({3, 1, QStringLiteral("Nome ") + nameNoun});
        cells.push_back({3, 2, in.itemName});
        cells.push_back({4, 1, QStringLiteral("Código ") + noun});
        cells.push_back({4, 2, in.itemCode});
        cells.push_back({5, 1, QStringLiteral("Variável")});
        cells.push_back({5, 2, QStringLiteral("Valor")});
        cells.push_back({5, 3, QStringLiteral("Unidade de Medida")});
        cells.push_back({5, 4, QStringLiteral(" ")});
        cells.push_back({5, 5, QStringLiteral(" ")});
        break;
    case ItemSheetKind::Subdistrict: {
        cells.push_back({1, 1, QStringLiteral("  Tabela de valores por Subdistrito da variável :  ")});
        // Here the first three caption lines get a row each instead of being joined in pairs, and
        // absent ones are written as empty cells.
        for (int i = 0; i < 3; ++i)
            cells.push_back({2 + i, 1, i < in.captionLines.size() ? in.captionLines[i] : QString()});
        cells.push_back({5, 1, unitLine(in.unitText)});
        cells.push_back({6, 1, QStringLiteral("Nome do Subdistrito")});
        cells.push_back({6, 2, QStringLiteral("Valor")});
        break;
    }
    }
    return cells;
}

bool NamesItemsByDataSet(const QString& g)
{
    const QString c8 = charAt(g, 8);
    // ItemChartLabelsFromCodes applies the same rule to chart labels.
    return codeNamed(g) && (g.size() == 7 || c8 == QLatin1String("R") || c8 == QLatin1String("A"));
}

QString ItemInfoName(const QString& g, const QString& itemNamePrefix, const QString& clickedName)
{
    return NamesItemsByDataSet(g) ? itemNamePrefix : clickedName;
}

XlsSaveName XlsSaveNameOf(const QString& chosen, bool firstThree)
{
    const qsizetype slash =
        std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    XlsSaveName out;
    // A dot before the last separator belongs to a folder: in "C:/a.b/tab" the dot is at 4 and the
    // slash at 6, so ".XLS" is appended. With neither present both are -1, which leads here too.
    if (dot <= slash) {
        out.file = chosen + QStringLiteral(".XLS");
        return out;
    }
    const QString ext = chosen.mid(dot + 1);
    // With firstThree, "tab.xlsx" counts as XLS because "xls" is compared; without it the
    // extension is reported as different. The file becomes "tab.XLS" in both cases.
    out.otherExtension = (firstThree ? ext.left(3) : ext).toUpper() != QLatin1String("XLS");
    out.file = chosen.left(dot + 1) + QStringLiteral("XLS");
    return out;
}

} // namespace census
