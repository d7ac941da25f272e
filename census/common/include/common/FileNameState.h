// The file-name family of the data set in force (the base table, its level
// and the tables named after them) and the names that go with the data set,
// under their global names.
#pragma once
#include <QString>

namespace census {

// The names that are set together when a data set opens; a copy keeps a
// data set's names to be put back.
struct FileNameFamily {
    QString BaseFileName;   // the base table without extension
    QString BaseDbfName;    // BaseFileName + ".dbf"
    QString LevelBaseName;  // the base table of the level
    QString DictionaryFile; // "\" + BaseFileName + ".txt"
    QString SourceNoteFile; // "\" + BaseFileName + ".fonte.txt"
    QString GeoFileName;    // the level: "municipio", a state, a sector key
    QString DtbTable;       // "dtb_" + level
    QString XlsTable;       // "xls_" + level
    QString IndTable;       // "ind_" + level
    QString VarTable;       // "var_" + level
    QString MapDbfName;     // the table of the layer on the map
    bool operator==(const FileNameFamily&) const = default;
};

// The municipal base the program starts with (VarTable and MapDbfName empty).
inline FileNameFamily StartFileNames()
{
    FileNameFamily f;
    f.BaseFileName = QStringLiteral("ini_municipio");
    f.BaseDbfName = QStringLiteral("ini_municipio.dbf");
    f.LevelBaseName = QStringLiteral("ini_municipio");
    f.DictionaryFile = QStringLiteral("\\ini_municipio.txt");
    f.SourceNoteFile = QStringLiteral("\\ini_municipio.fonte.txt");
    f.GeoFileName = QStringLiteral("municipio");
    f.DtbTable = QStringLiteral("dtb_municipio");
    f.XlsTable = QStringLiteral("xls_municipio");
    f.IndTable = QStringLiteral("ind_municipio");
    return f;
}

struct FileNameState {
    FileNameFamily family = StartFileNames();
    QString CurrentVariable = QStringLiteral("v01"); // the mapped field
    QString LevelCaption;                            // the chosen level's caption in the data chooser
    QString ItemNamePrefix;                          // the name the sector levels show for every item
    QString NameListSource;                          // the table the name lists were read from
    int NameListCancelled = 0;                       // 1 stops the name-list loader
    QString GroupTableName;
    QString ThemeName;
    QString ImportLevelName;
    QString ImportTableName;
};

// The program's one set of file names.
inline FileNameState fileNameState;

inline constinit QString& BaseFileName = fileNameState.family.BaseFileName;
inline constinit QString& BaseDbfName = fileNameState.family.BaseDbfName;
inline constinit QString& LevelBaseName = fileNameState.family.LevelBaseName;
inline constinit QString& DictionaryFile = fileNameState.family.DictionaryFile;
inline constinit QString& SourceNoteFile = fileNameState.family.SourceNoteFile;
inline constinit QString& GeoFileName = fileNameState.family.GeoFileName;
inline constinit QString& DtbTable = fileNameState.family.DtbTable;
inline constinit QString& XlsTable = fileNameState.family.XlsTable;
inline constinit QString& IndTable = fileNameState.family.IndTable;
inline constinit QString& VarTable = fileNameState.family.VarTable;
inline constinit QString& MapDbfName = fileNameState.family.MapDbfName;
inline constinit QString& CurrentVariable = fileNameState.CurrentVariable;
inline constinit QString& LevelCaption = fileNameState.LevelCaption;
inline constinit QString& ItemNamePrefix = fileNameState.ItemNamePrefix;
inline constinit QString& NameListSource = fileNameState.NameListSource;
inline constinit int& NameListCancelled = fileNameState.NameListCancelled;
inline constinit QString& GroupTableName = fileNameState.GroupTableName;
inline constinit QString& ThemeName = fileNameState.ThemeName;
inline constinit QString& ImportLevelName = fileNameState.ImportLevelName;
inline constinit QString& ImportTableName = fileNameState.ImportTableName;

} // namespace census
