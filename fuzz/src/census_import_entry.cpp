// An outside table imported into an information base: read as the census
// program reads it, staged, checked against a mesh table's codes and joined,
// and its dictionary and source-note lines made.
#include "fuzz/entries.h"

#include "scratch.h"
#include "xls_parse.h"

#include <catalogue/OutsideTableReaders.h>

namespace vfuzz {

namespace {

using namespace census;

// The mesh table the values join: municipality codes of seven digits.
QStringList meshCodes()
{
    // Only rows with one of these five codes can find a partner in the join.
    static const QStringList codes = {QStringLiteral("1100015"), QStringLiteral("1100023"),
                                      QStringLiteral("1100031"), QStringLiteral("3550308"),
                                      QStringLiteral("5300108")};
    return codes;
}

OutsideRead readTable(char kind, std::string_view file)
{
    // The bytes are taken as the reader process's reply and decoded in memory, so no process is
    // started. A decoding error becomes a refusal text, and an empty refusal means the table was
    // read.
    if (kind == 'x') {
        OutsideRead out;
        try {
            out.table = OutsideTableOfSheet(f1book::deserializeLoaded(
                QByteArray(file.data(), qsizetype(file.size())), QStringLiteral("book.xls")));
        } catch (const f1book::EF1BookError& e) {
            out.refusal = QString::fromUtf8(e.what());
        }
        return out;
    }
    // ReadOutsideTable gets nothing but the path, so the ending is what carries the kind; any byte
    // other than 'd' or 'x' means text.
    const std::string path = scratchFolder("census-import") + (kind == 'd' ? "/outside.dbf" : "/outside.csv");
    if (!writeFile(path, file)) return {QStringLiteral("cannot write the scratch file"), {}};
    return ReadOutsideTable(QString::fromStdString(path));
}

} // namespace

Outcome importOutsideTable(std::string_view bytes)
{
    // Empty input counts as an empty text table. Otherwise the kind byte is cut off, so "d" and a
    // table's bytes leave just the table for the file.
    const char kind = bytes.empty() ? 'c' : bytes[0];
    if (!bytes.empty()) bytes.remove_prefix(1);
    const OutsideRead read = readTable(kind, bytes);
    if (!read.refusal.isEmpty()) return Outcome::refused(read.refusal.toStdString());
    const StagedImport staged = StageOutsideTable(read.table);
    if (!staged.refusal.isEmpty()) return Outcome::refused(staged.refusal.toStdString());
    const QString meshRefusal =
        MeshRefusal(meshCodes(), kImportFirstMeshField + staged.variableCount, staged);
    if (!meshRefusal.isEmpty()) return Outcome::refused(meshRefusal.toStdString());
    const JoinedValues joined = JoinByCode(meshCodes(), staged);
    (void)UnmatchedNotice(joined.unmatched);
    // Names past the end of the list come back empty, but the flags are indexed directly and need
    // one entry for each variable.
    for (int n = 0; n < staged.variableCount; ++n)
        (void)ImportDictionaryLine(staged.names.value(n), QStringLiteral("habitantes"),
                                   staged.wholeFlags[size_t(n)], n + 1);
    (void)ImportSourceLines(staged.names.join(QLatin1Char(' ')), QStringLiteral("2010"));
    // Accepted means that no stage refused; the joined values and the lines made are not compared
    // with anything.
    return Outcome::ok();
}

} // namespace vfuzz
