/*
 * Reads the layout and item codes of an indicator table, and replaces the table and its dictionary
 * as a pair. Writing fills and checks a copy of the table, prepares the dictionary's copy, and
 * only then commits the two. Reading and writing both walk the table by the index "cont", so code
 * n and row n of the values belong to the same record. Failures come back as text for the user:
 * the reader returns it in place of the layout, the writer returns nullopt on success.
 */
#include "indicators/IndicatorTable.h"

#include "common/ReadProblems.h"
#include "common/WholeFiles.h"
#include "common/WriteProblems.h"
#include "common/SharedState.h"

#include <bde/table.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace census {

namespace {

const QString kWriteFailed = QStringLiteral("Não foi possível gravar ");

bool isNumeric(bde::TFieldType type)
{
    return type == bde::TFieldType::ftFloat || type == bde::TFieldType::ftInteger;
}

// The piece of the table copied at a time.
constexpr qint64 kTableCopyChunk = qint64(1) << 20;

// Writes the values into the table copy at `path`.
std::optional<QString> writeTableCopy(const QString& path, const InclusionValues& values)
{
    const QFileInfo info(path);
    try {
        bde::TTable table;
        table.setDatabaseName(info.absolutePath());
        table.setTableName(info.fileName());
        table.setIndexName(QStringLiteral("cont"));
        table.Open();
        table.BeginWrites();
        size_t row = 0;
        // Record n takes values.rows[n]. With 10 records and 8 rows, the last two records get 0.0
        // in their indicator fields; rows beyond the last record are not used.
        for (table.First(); !table.Eof(); table.Next(), ++row) {
            table.Edit();
            for (int k = 0; k < kIndicatorSlots; ++k)
                table.Fields[kFirstIndicatorField + k].setAsFloat(
                    row < values.rows.size() ? values.rows[row][size_t(k)] : 0.0);
            table.Post();
        }
        table.EndWrites();
        table.Close();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace

std::variant<IndicatorTableLayout, QString> ReadIndicatorTable(const QString& folder, const QString& table)
{
    IndicatorTableLayout out;
    try {
        bde::TTable t;
        t.setDatabaseName(folder);
        t.setTableName(table);
        t.setIndexName(QStringLiteral("cont"));
        // Refused while another part of the program has the table open: it
        // would go on reading the replaced file's records.
        t.setExclusive(true);
        t.Open();
        // The indicator fields are consecutive, so the count must reach past the last of them
        // before Fields is indexed in the loop below.
        if (t.FieldCount() < kFirstIndicatorField + kIndicatorSlots)
            return QStringLiteral("A tabela de indicadores ") + table +
                   QStringLiteral(" não tem os campos dos indicadores");
        for (int k = 0; k < kIndicatorSlots; ++k) {
            const bde::TField& f = t.Fields[kFirstIndicatorField + k];
            if (!isNumeric(f.DataType()))
                return QStringLiteral("O campo %1 da tabela de indicadores não é numérico")
                    .arg(f.FieldName());
            out.widths[size_t(k)] = f.Size();
            out.decimals[size_t(k)] = f.Decimals();
        }
        out.codes.reserve(t.RecordCount());
        for (t.First(); !t.Eof(); t.Next()) out.codes << t.Fields[0].AsString().trimmed();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return out;
}

std::optional<QString> WriteIndicatorFiles(const QString& folder, const QString& table,
                                           const QString& dictionary, const InclusionValues& values,
                                           const QList<QByteArray>& lines)
{
    const QString tablePath = win::resolvePath(InFolder(folder, table));
    const QString dictionaryPath = win::resolvePath(dictionary);
    const QString tableName = QFileInfo(tablePath).fileName();
    const QString dictionaryName = QFileInfo(dictionaryPath).fileName();

    // The table's copy, filled and checked whole.
    WholeFile tableCopy(tablePath);
    QFile current(tablePath);
    if (!current.open(QIODevice::ReadOnly))
        return WithReason(kWriteFailed + tableName, UnreadableFileText(current));
    bool copied = tableCopy.open();
    while (copied && !current.atEnd()) {
        const QByteArray chunk = current.read(kTableCopyChunk);
        // An empty chunk before the end of the file means that the read failed; without this exit
        // the loop would never finish.
        if (chunk.isEmpty()) return WithReason(kWriteFailed + tableName, UnfinishedReadText(tablePath));
        copied = tableCopy.write(chunk);
    }
    current.close();
    // The copy is closed here because writeTableCopy opens the same file again, by its temporary
    // path, through the table engine.
    if (!copied || !tableCopy.close())
        return WithWriteError(kWriteFailed + tableName, tablePath, tableCopy.error());
    if (std::optional<QString> failure = writeTableCopy(tableCopy.temporaryPath(), values)) {
        const QString why = WithWriteProblem(*failure, tablePath);
        tableCopy.discard();
        return why;
    }
    // A fill that raised no error is still checked, before the dictionary is touched.
    if (!TableFileIsWhole(tableCopy.temporaryPath())) {
        tableCopy.discard();
        return WithWriteError(kWriteFailed + tableName, tablePath, kWrittenNotWhole);
    }

    // The dictionary's copy.
    QByteArray text;
    // CR LF goes after each line, the last one included, so the lines should carry no ending of
    // their own.
    for (const QByteArray& line : lines) text += line + "\r\n";
    WholeFile dictionaryCopy(dictionaryPath);
    if (!dictionaryCopy.open() || !dictionaryCopy.write(text) || !dictionaryCopy.close())
        return WithWriteError(kWriteFailed + dictionaryName, dictionaryPath, dictionaryCopy.error());

    // Both in place: the dictionary first (its old text kept to put back),
    // then the table.
    QFile old(dictionaryPath);
    // The old text has to be read before the commit replaces it. A missing or unreadable
    // dictionary ends the write here, with both files still as they were.
    if (!old.open(QIODevice::ReadOnly))
        return WithReason(kWriteFailed + dictionaryName, UnreadableFileText(old));
    const QByteArray oldText = old.readAll();
    old.close();
    if (!dictionaryCopy.commit())
        return WithWriteError(kWriteFailed + dictionaryName, dictionaryPath, dictionaryCopy.error());
    if (!tableCopy.commit(TableFileIsWhole)) {
        // The new dictionary is already in place but the table is not, so the old text goes back
        // to keep the dictionary matching the old table.
        WriteWholeBytes(dictionaryPath, oldText);
        return WithWriteError(kWriteFailed + tableName, tablePath, tableCopy.error());
    }
    return std::nullopt;
}

} // namespace census
