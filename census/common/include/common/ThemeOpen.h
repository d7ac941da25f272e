// Rules of the theme-open operations and the theme chooser without window
// code: the thirteen themes of the data chooser (label, caption, file mask
// and what each does differently), the chooser's four pages with their
// items, and the names an open of a chosen table gives.
#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace census {

// One theme of the data chooser.
struct ThemeEntry {
    QString label;   // the label's name: "Label4" ... "Label15", "Label2"
    QString caption; // its caption, the theme's name
    QString mask;    // the open dialog's file name
    // "Posição e Extensão": the dialog starts in DataDir itself and the
    // open leaves ThemeName as it was.
    bool plainDataDir = false;
    // "Sociedade, Economia e Território ": the level names come from the table.
    bool setsLevelNames = false;
};
// In the order of the labels on the chooser: Label4 to Label15, Label2.
const std::vector<ThemeEntry>& ThemeEntries();
// The entry of a label's name; -1 when none.
int ThemeEntryIndex(const QString& label);

// The themes' headings on the chooser: (name, caption, bold).
struct ThemeHeading {
    QString label;
    QString caption;
    bool bold = false;
};
const std::vector<ThemeHeading>& ThemeHeadings();

// A page of the theme chooser: its tab, its radio group, the group's items
// and columns, and the entry each item opens.
struct ThemePage {
    QString caption;
    QString radioGroup;
    QStringList items;
    int columns = 1;
    std::vector<int> entries;
};
const std::vector<ThemePage>& ThemeChooserPages();

// What the chooser's "Ok" gives for item `item` of page `page`: the theme
// name it hands to the open, whether the choice marks the chooser used, and
// the theme entry it opens. None when the page or item is out of range.
struct ThemeChoice {
    QString themeName;
    bool marksChooserUsed = true;
    int entry = -1;
};
std::optional<ThemeChoice> ThemeChoiceOf(int page, int item);

// The folder the open dialog starts in.
QString ThemeDialogFolder(const ThemeEntry& entry, const QString& dataDir);

// The names a successful open gives, from the chosen file `file` (full
// name) in `folder`. `inHomeDir`: `folder` is the program's home folder.
struct ThemeOpenNames {
    QString themeName; // empty: left as it was
    bool themeTableOpen = false;
    QString dataDir;
    QString baseDbfName, baseFileName;
    std::optional<QString> levelKey; // the level names to set
};
ThemeOpenNames ThemeOpenNamesOf(const ThemeEntry& entry, const QString& file, const QString& folder,
                                bool inHomeDir, const QString& homeDir, const QString& chooserName);

} // namespace census
