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

// The global names and the members of `fileNameState` they stand for: the
// aliases below and the tests are made from this one table.
#define CENSUS_FILE_NAME_STATE_NAMES(NAME)                                                                   \
    NAME(BaseFileName, family.BaseFileName)                                                                  \
    NAME(BaseDbfName, family.BaseDbfName)                                                                    \
    NAME(LevelBaseName, family.LevelBaseName)                                                                \
    NAME(DictionaryFile, family.DictionaryFile)                                                              \
    NAME(SourceNoteFile, family.SourceNoteFile)                                                              \
    NAME(GeoFileName, family.GeoFileName)                                                                    \
    NAME(DtbTable, family.DtbTable)                                                                          \
    NAME(XlsTable, family.XlsTable)                                                                          \
    NAME(IndTable, family.IndTable)                                                                          \
    NAME(VarTable, family.VarTable)                                                                          \
    NAME(MapDbfName, family.MapDbfName)                                                                      \
    NAME(CurrentVariable, CurrentVariable)                                                                   \
    NAME(LevelCaption, LevelCaption)                                                                         \
    NAME(ItemNamePrefix, ItemNamePrefix)                                                                     \
    NAME(NameListSource, NameListSource)                                                                     \
    NAME(NameListCancelled, NameListCancelled)                                                               \
    NAME(GroupTableName, GroupTableName)                                                                     \
    NAME(ThemeName, ThemeName)                                                                               \
    NAME(ImportLevelName, ImportLevelName)                                                                   \
    NAME(ImportTableName, ImportTableName)

#define CENSUS_FILE_NAME_STATE_NAME(name, member) inline constinit auto& name = fileNameState.member;
CENSUS_FILE_NAME_STATE_NAMES(CENSUS_FILE_NAME_STATE_NAME)
#undef CENSUS_FILE_NAME_STATE_NAME

} // namespace census
