#include "indicators/IndicatorTable.h"

#include "common/WriteProblems.h"
#include "common/SharedState.h"

#include <bde/table.h>
#include <win/path.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>
#include <exception>

namespace census {

namespace {

const QString kWriteFailed = QStringLiteral("Não foi possível gravar ");

bool isNumeric(bde::TFieldType type)
{
    return type == bde::TFieldType::ftFloat || type == bde::TFieldType::ftInteger;
}

// Puts `from` in the place of `to` in one step.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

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
    const QFileInfo tableInfo(tablePath);
    const QFileInfo dictionaryInfo(dictionaryPath);

    // The table's copy, written whole.
    QTemporaryFile tableCopy(tableInfo.absolutePath() + QLatin1Char('/') + tableInfo.completeBaseName() +
                             QStringLiteral(".XXXXXX.dbf"));
    if (!tableCopy.open()) return WithWriteProblem(kWriteFailed + tableInfo.fileName(), tablePath);
    tableCopy.close();
    QFile::remove(tableCopy.fileName());
    if (!QFile::copy(tablePath, tableCopy.fileName()))
        return WithWriteProblem(kWriteFailed + tableInfo.fileName(), tablePath);
    if (std::optional<QString> failure = writeTableCopy(tableCopy.fileName(), values)) return failure;

    // The dictionary's copy.
    QTemporaryFile dictionaryCopy(dictionaryInfo.absolutePath() + QLatin1Char('/') +
                                  dictionaryInfo.fileName() + QStringLiteral(".XXXXXX"));
    QByteArray text;
    for (const QByteArray& line : lines) text += line + "\r\n";
    if (!dictionaryCopy.open() || dictionaryCopy.write(text) != text.size() || !dictionaryCopy.flush())
        return WithWriteProblem(kWriteFailed + dictionaryInfo.fileName(), dictionaryPath);
    dictionaryCopy.close();

    // Both in place: the dictionary first (its old text kept to put back),
    // then the table.
    QFile old(dictionaryPath);
    if (!old.open(QIODevice::ReadOnly))
        return WithWriteProblem(kWriteFailed + dictionaryInfo.fileName(), dictionaryPath);
    const QByteArray oldText = old.readAll();
    old.close();
    if (!replaceFile(dictionaryCopy.fileName(), dictionaryPath))
        return WithWriteProblem(kWriteFailed + dictionaryInfo.fileName(), dictionaryPath);
    dictionaryCopy.setAutoRemove(false);
    if (!replaceFile(tableCopy.fileName(), tablePath)) {
        QSaveFile restore(dictionaryPath);
        if (restore.open(QIODevice::WriteOnly)) {
            restore.write(oldText);
            restore.commit();
        }
        return WithWriteProblem(kWriteFailed + tableInfo.fileName(), tablePath);
    }
    tableCopy.setAutoRemove(false);
    return std::nullopt;
}

} // namespace census
