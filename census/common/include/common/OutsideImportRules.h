// Rules of the import of outside tables without window or file code: the
// output name's check, the classification of a line of a ";"-separated
// text file, the check and storage of the imported values (whole-number
// flags, ×100 on the decimal text), the checks against the mesh table, the
// join by code and the dictionary and source-note lines.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace census {

// The folder that holds the shipped and the imported data sets.
inline const QString kInformationBasesFolder = QStringLiteral("Base de Informaçoes");
// The hidden folders in it where imports build their data sets
// (".<name>.import-XXXXXX"), each marked with the run building it.
inline constexpr char kImportStagingPattern[] = ".*.import-*";

// Variables an import takes at most (the staging table's fields 1-20).
constexpr int kImportMaxVariables = 20;
// Stored for a unit of the mesh that the outside file lacks, and for a "-".
inline const QString kAbsentUnitValue = QStringLiteral("99999999999992");
// Characters of a text line that count.
constexpr int kCsvLineLimit = 250;
// Widths of the naming window's texts in the files.
constexpr int kImportNameWidth = 199;
constexpr int kImportUnitWidth = 40;
constexpr int kImportSourceWidth = 250;
// Field of variable 1 in the mesh table (0-based); variable n is field 8 + n.
constexpr int kImportFirstMeshField = 9;

// The messages of the import.
inline const QString kTooManyVariablesMessage = QStringLiteral(
    "O numero de variáveis do arquivo externo maior que permitido(20), só serão importas as 20 "
    "primeiras vairáveis");
inline const QString kNotNumericMessage =
    QStringLiteral("Arquivo externo contem variável com valor não númerico - favor verificar");
inline const QString kKeyLengthMessage =
    QStringLiteral("Tamanho da Variavel de união dos arquivos é diferente - verifique");
inline const QString kMeshMissingMessage = QStringLiteral("Arquivo digital não existe");

// The refusal of an output name, empty when it is accepted: empty, a
// character other than A-Z, a-z, 0-9, "-", "_", fewer than 3 characters.
QString ImportNameRefusal(const QString& name);

// The mesh table's base name: "ind_" + level key + the year item's code
// (characters 29-30, "00" included).
QString MeshTableName(const QString& levelKey, const QString& yearItem);

// One line of a text file as the text reader sees it. Lines whose first
// characters are not digits (a header) are not accepted. A code of more
// than seven characters is kept whole up to its ";". A line accepted
// without a ";" after its key has `separatorMissing` set. A value "-"
// becomes kAbsentUnitValue.
struct CsvLine {
    bool accepted = false;
    bool separatorMissing = false;
    QString key;
    QStringList values;
};
CsvLine ClassifyCsvLine(const QString& line);

// An outside table as read: the headers of the variables (the proposed
// names; may be fewer than the variables), and per row its code and the
// texts of its values in column order. `lines` gives, for a text file, the
// line of each row (for messages); else empty.
struct OutsideTable {
    QStringList headers;
    QStringList keys;
    std::vector<QStringList> rows;
    std::vector<int> lines;
};

// The values as the staging table stores them. `refusal` set: the import
// stops with that message. `notice`: shown, the import goes on.
struct StagedImport {
    QString refusal;
    QString notice;
    int variableCount = 0;
    std::array<int, kImportMaxVariables> wholeFlags{};
    QStringList names; // proposed names, one per variable
    QStringList keys;
    std::vector<QStringList> values; // per row, variableCount stored texts
};
// Checks every value of every row (digits with one "," or "." and an
// optional leading "-", or the absent-unit value), refuses an empty table
// and a code given twice, keeps the first 20 variables with the limit's
// notice, sets each variable's flag (0 when a value has a decimal
// separator) and stores the values: flag 1 as they are, flag 0 ×100
// truncated toward zero on the decimal text. A row shorter than the others
// gets kAbsentUnitValue in its missing variables.
StagedImport StageOutsideTable(const OutsideTable& table);

// A value's text ×100 truncated toward zero, worked on the decimal text
// ("2,5" → "250", "0,29" → "29", "-0,257" → "-25", "12" → "1200").
QString HundredfoldText(const QString& value);

// The text of a number read from a workbook: whole numbers without
// decimals, others with up to 15 significant digits and a decimal comma.
QString NumberText(double value);

// Refusals against the mesh table: its codes not unique, fewer than
// 9 + n fields, a key whose length differs from the length of the first
// record's code (kKeyLengthMessage, naming the key).
QString MeshRefusal(const QStringList& meshCodes, int meshFieldCount, const StagedImport& staged);

// The join: per mesh record, the texts of variables 1..n (the staged
// values of its code, or kAbsentUnitValue); and the number of outside
// codes the mesh lacks.
struct JoinedValues {
    std::vector<const QStringList*> rows; // nullptr: the unit is absent
    int unmatched = 0;
};
JoinedValues JoinByCode(const QStringList& meshCodes, const StagedImport& staged);
// The notice of outside codes the mesh lacks; empty for none.
QString UnmatchedNotice(int unmatched);

// The dictionary line of variable n (Windows-1252 bytes): name cut or
// padded to 199 characters, unit to 40, the flag, the field number "00n".
QByteArray ImportDictionaryLine(const QString& name, const QString& unit, int wholeFlag, int n);
// The two source-note lines: the source text cut to 250 characters, the
// year text from characters 1-10 of the year item.
QStringList ImportSourceLines(const QString& source, const QString& yearItem);
// " O arquivo <folder>/<table>.dbf foi gerado com sucesso".
QString ImportSuccessMessage(const QString& importFolder, const QString& tableName);

} // namespace census
