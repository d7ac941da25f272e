// The item sheets' rules: the noun that names the kind of item in the
// headings, the heading block each sheet window writes on activation, and
// the name a sheet is saved under.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace census {

// The five sheet windows of geographic items.
enum class ItemSheetKind {
    Items,       // TForm4: the painted variable for every item
    Selection,   // TForm13: the selected items
    Category,    // TForm31: the items of chosen categories
    ItemInfo,    // TForm8: every variable of one item
    Subdistrict, // TForm24: values per subdistrict
};

// The noun of the items of `geoFileName` in a sheet's headings (empty when
// no rule gives one), with the census override of `baseFileName`.
QString ItemSheetNoun(ItemSheetKind kind, const QString& geoFileName, const QString& baseFileName);
// The noun of the name column: "Município" for sectors and weighting areas.
QString ItemSheetNameNoun(const QString& noun);

// What the heading block shows besides the noun.
struct ItemSheetHeadingInputs {
    QString geoFileName;
    QString baseFileName;
    int classCount = 5;
    QString firstClassCountText; // the legend's first-class count label
    QStringList captionLines;    // the map window's variable caption
    QString unitText;            // the map window's unit panel
    bool groupSelection = false; // a group level is chosen
    QString groupCaption;
    QStringList groupNames; // the chosen groups' texts, first to last
    QString itemName;       // TForm8: the identified item
    QString itemCode;
};

struct HeadingCell {
    int row, col;
    QString text;
    bool operator==(const HeadingCell&) const = default;
};

// The heading cells in the order they are written; the last one is where
// the active cell is left.
std::vector<HeadingCell> ItemSheetHeadings(ItemSheetKind kind, const ItemSheetHeadingInputs& in);
// The chosen groups' texts joined with ", " (a single blank when none).
QString JoinedGroupNames(const QStringList& names);

// A census-sector data set whose items all carry the data set's name
// (ItemNamePrefix): a code-named key of 7 characters, or with "R" or "A" as
// its 8th character.
bool NamesItemsByDataSet(const QString& geoFileName);

// The name of the item shown on TForm8: the data set's prefix for
// census-sector keys (7 characters, or "R" or "A" as 8th), else the clicked
// item's name.
QString ItemInfoName(const QString& geoFileName, const QString& itemNamePrefix, const QString& clickedName);

// The file a sheet is saved to: the chosen path with the extension of its
// file-name part replaced by "XLS" (".XLS" appended when it has none), and
// whether the user is told that only XLS is written: the extension is not
// "XLS" in any case (`firstThree`: its first three characters are not).
struct XlsSaveName {
    QString file;
    bool otherExtension = false;
};
XlsSaveName XlsSaveNameOf(const QString& chosen, bool firstThree = false);

// The data rows of the selection sheet that its sort moves:
// SelectionRowCount, or GroupRowCount when that is 0.
inline int SelectionSheetRows(int selectionRowCount, int groupRowCount)
{
    return selectionRowCount != 0 ? selectionRowCount : groupRowCount;
}

} // namespace census
