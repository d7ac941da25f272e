// The level variable catalogue var_<level>.txt and its group files, as
// values: the five columns of a catalogue line, the file in force, the
// group member names, the hover panel of the group list, the table names a
// row gives, the routing of a table's source notes and the year code of a
// year-list entry.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace census {

// One catalogue line cut into the five columns of the record grid.
struct CatalogueRow {
    QString description; // columns 1-199
    QString tableFile;   // columns 200-234: "<base>.txt", padded
    QString fieldNumber; // columns 240-242
    QString dataFlag;    // column 243
    QString typeFlag;    // column 244
};
CatalogueRow ParseCatalogueLine(const QByteArray& line);
// The part of a catalogue line the keyword search reads: its first 200
// characters.
QString CatalogueSearchText(const QByteArray& line);

// Every line of a text file, the last one included (CR LF or LF ends);
// none when it cannot be read.
std::optional<QList<QByteArray>> ReadTextLines(const QString& path);

// The file `name` of DataDir, else of AppDir; empty when in neither.
QString DataThenAppFile(const QString& name);
// The catalogue in force: VarTable + ".txt" by the rule above.
QString CatalogueFile();

// The level stem of the group members: the level without its two-digit
// year when the last character is 2-9 and the third from the end is no
// digit ("municipio07" -> "municipio"; "municipio10" stays).
QString LevelStemOf(const QString& level);
// The catalogue name of a group member: characters 7 on of the membership
// line + "_" + stem + the year code of characters 4-5 (none for "00") +
// ".txt", padded with blanks to 35 characters and cut there.
QString GroupMemberName(const QString& membershipLine, const QString& stem);
// The group code of a group-list or membership line (its first three
// characters).
inline QString GroupCodeOf(const QString& line) { return line.left(3); }
// The keyword a group falls back on when none of its members is in the
// catalogue; none for codes without one.
std::optional<QString> GroupFallbackQuery(const QString& code);
// The group code that lists every variable.
inline const QString kAllVariablesGroup = QStringLiteral("001");

// The hover panel over a group-list row.
struct HoverPanel {
    int top = 0, left = 0, width = 0;
    QString caption;
    bool visible = false;
};
constexpr int kGroupListRowHeight = 18;
constexpr int kGroupListDesignWidth = 177;
// The font size, in points, of the windows as they were laid out.
constexpr int kDesignFontSize = 8;
// Which of the panel's widths decides whether it shows: its width at the
// design size against the list's design width (the consultation window), or
// its width as shown against the list as it stands on screen (the indicator
// window), so that a row the list shows whole gets no panel.
enum class HoverMeasure { Design, Shown };
// The panel for the row under the mouse: `visibleRow` rows below the top
// of a list at (`listLeft`, `listTop`), 6 pixels per character up to the
// caption's last non-blank one, shown beyond `listWidth`. In a window whose
// font was scaled to `fontSize` points the panel widens with its letters,
// so that it still holds the caption whole.
HoverPanel HoverPanelFor(const QString& rowText, int visibleRow, int listLeft, int listTop,
                         int listWidth = kGroupListDesignWidth, int fontSize = kDesignFontSize,
                         HoverMeasure measure = HoverMeasure::Design);

// The current-table names a catalogue row names.
struct TableNames {
    QString BaseFileName, BaseDbfName, DictionaryFile, SourceNoteFile;
    // "<base>.txt": the dictionary's file name without folder
    QString dictionaryName() const { return DictionaryFile.mid(1); }
    bool operator==(const TableNames&) const = default;
};
// A plain file name: not empty, no "\", "/", ":" and no "..".
bool IsPlainFileName(const QString& name);
// The names of the table file column (trailing blanks dropped): the base is
// the name up to its last "."; none for a name without "." or one that is
// not a plain file name.
std::optional<TableNames> TableNamesOf(const QString& tableFile);
// The names of a level's main table `levelBase`.
TableNames MainTableNames(const QString& levelBase);

// A table's source notes by kind: "1" source lines, "3" a remark (only
// where the window has a remark line), and the first line of any other
// kind, where reading stops. Lines count up to 250 characters.
struct SourceNotes {
    QStringList sources;
    QString remark;
    std::optional<QString> note;
};
SourceNotes RouteSourceNotes(const QList<QByteArray>& lines, bool withRemarks);

// The two-character year code of a year-list entry (characters 29-30);
// empty for "00".
QString YearCodeOf(const QString& yearEntry);

} // namespace census
