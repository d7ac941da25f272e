#include "catalogue/OutsideImport.h"

#include "common/ReadProblems.h"
#include "common/RunFolders.h"
#include "common/SharedState.h"
#include "common/WholeFiles.h"
#include "common/WriteProblems.h"

#include <bde/table.h>
#include <win/path.h>
#include <win/text.h>
#include <zufiles/FileMove.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace census {

namespace {

// The layer files copied from the mesh; the dictionary and the source note
// are written by the import.
const char* const kLayerExtensions[] = {".shp", ".shx", ".dbf", ".cpg"};
const char* const kWrittenExtensions[] = {".txt", ".fonte.txt"};

// The path of an existing file named case-blind in `folder`; empty when none.
QString existingFile(const QString& folder, const QString& name)
{
    const QString path = win::resolvePath(InFolder(folder, name));
    return QFileInfo(path).isFile() ? path : QString();
}

// The folder `folder`, which mkdtemp made for this user alone, gets the
// permissions a folder made in `parent` would have: the parent's, less what
// the process's umask takes away (its owner keeps all of them). It becomes
// the import folder beside the parent's other folders.
void giveModeOfFolderMadeIn(const QByteArray& folder, const QByteArray& parent)
{
    struct stat made {
    }, in{};
    if (::stat(folder.constData(), &made) != 0 || ::stat(parent.constData(), &in) != 0) return;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t permissions = (in.st_mode & 0777 & ~mask) | S_IRWXU;
    ::chmod(folder.constData(), (made.st_mode & 07000) | permissions);
}

// Makes a hidden folder beside the import folder, marked as this run's;
// empty on failure. Those that runs which died left go first.
QString makeTempFolder(const QString& bases, const QString& name, int& error)
{
    RemoveFoldersOfEndedRuns(bases, QLatin1String(kImportStagingPattern));
    QByteArray pattern =
        QFile::encodeName(bases + QStringLiteral("/.") + name + QStringLiteral(".import-XXXXXX"));
    errno = 0;
    if (!mkdtemp(pattern.data())) {
        error = errno;
        return {};
    }
    giveModeOfFolderMadeIn(pattern, QFile::encodeName(bases));
    const QString folder = QFile::decodeName(pattern);
    errno = 0;
    if (!MarkFolderAsThisRun(folder)) {
        error = errno;
        QDir(folder).removeRecursively();
        return {};
    }
    return folder;
}

double lap(QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

const QString kCancelled = QStringLiteral("Cancelado");

struct StepFailure {
    QString message;
};

// The mesh table's codes in record order and its field count.
void readMesh(const QString& path, QStringList& codes, int& fieldCount)
{
    bde::TTable mesh;
    mesh.setDatabaseName(QFileInfo(path).absolutePath());
    mesh.setTableName(QFileInfo(path).fileName());
    mesh.Open();
    fieldCount = mesh.FieldCount();
    codes.reserve(mesh.RecordCount());
    for (mesh.First(); !mesh.Eof(); mesh.Next()) codes << mesh.Fields[0].AsString().trimmed();
}

// "Cancelado", then why the file `source` was not copied into
// `folder`: it cannot be opened, the folder cannot be written, or it did
// not read to its end.
QString copyFailure(const QString& source, const QString& folder, int error)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return WithReason(kCancelled, UnreadableFileText(file));
    if (error == kCopySourceUnread) return WithReason(kCancelled, UnfinishedReadText(source));
    return WithWriteError(kCancelled, folder, error);
}

// The staging table copied into the temporary folder, emptied and filled.
void fillStaging(const QString& appDir, const QString& temp, const StagedImport& staged)
{
    const QString shipped = existingFile(appDir, kStagingTableName);
    if (shipped.isEmpty())
        throw StepFailure{QStringLiteral("Tabela de importação %1 não existe").arg(kStagingTableName)};
    int error = 0;
    if (!CopyWholeFile(shipped, temp + QLatin1Char('/') + kStagingTableName, WholeFileRole::Kept, &error))
        throw StepFailure{copyFailure(shipped, temp, error)};
    bde::TTable t;
    t.setDatabaseName(temp);
    t.setTableName(kStagingTableName);
    t.setExclusive(true);
    t.Open();
    if (t.FieldCount() < 1 + staged.variableCount)
        throw StepFailure{
            QStringLiteral("A tabela de importação %1 tem campos de menos").arg(kStagingTableName)};
    t.EmptyTable();
    t.BeginWrites();
    for (int r = 0; r < staged.keys.size(); ++r) {
        t.Append();
        t.Fields[0].setAsString(staged.keys[r]);
        const QStringList& values = staged.values[size_t(r)];
        for (int v = 0; v < staged.variableCount; ++v) t.Fields[v + 1].setAsString(values[v]);
        t.Post();
    }
    t.EndWrites();
    t.Close();
}

// The layer files of the data set copied into the temporary folder: from
// the import folder when an earlier import made them, else from the mesh.
void copyLayer(const ImportWork& work)
{
    const ImportTarget& t = work.target;
    for (const char* ext : kLayerExtensions) {
        const QString suffix = QString::fromLatin1(ext);
        QString source = existingFile(t.folder(), t.tableName() + suffix);
        if (source.isEmpty()) source = existingFile(t.appDir, t.meshTable + suffix);
        if (source.isEmpty()) {
            if (suffix == QLatin1String(".cpg")) continue;
            throw StepFailure{
                WithReason(kCancelled, ShippedFileProblem(InFolder(t.appDir, t.meshTable + suffix)))};
        }
        int error = 0;
        if (!CopyWholeFile(source, work.tempFolder + QLatin1Char('/') + t.tableName() + suffix,
                           WholeFileRole::Kept, &error))
            throw StepFailure{copyFailure(source, work.tempFolder, error)};
    }
}

// No production index file is claimed; the unique code order is built.
void indexCopy(const QString& table)
{
    bde::ClearIndexFlag(table);
    bde::TTable t;
    t.setDatabaseName(QFileInfo(table).absolutePath());
    t.setTableName(QFileInfo(table).fileName());
    t.setExclusive(true);
    t.Open();
    t.IndexDefs.Clear();
    t.IndexDefs.AddIndex(QStringLiteral("cod"), QStringLiteral("ID_"), bde::ixUnique);
    t.Close();
}

// Every record of the copy: variables 1..n (fields 9 to 8 + n) from the
// staging table by its "cod" order, or the absent-unit value; the fields
// after them set to 0. Returns the number of mesh records found in the
// staging table.
int joinIntoCopy(const QString& temp, const QString& table, int variableCount)
{
    bde::TTable staging;
    staging.setDatabaseName(temp);
    staging.setTableName(kStagingTableName);
    staging.setIndexName(QStringLiteral("cod"));
    staging.Open();
    bde::TTable copy;
    copy.setDatabaseName(temp);
    copy.setTableName(QFileInfo(table).fileName());
    copy.setExclusive(true);
    copy.Open();
    const int fields = copy.FieldCount();
    const QString zero = QStringLiteral("0");
    int matched = 0;
    copy.BeginWrites();
    for (copy.First(); !copy.Eof(); copy.Next()) {
        const bool found = staging.FindKey(copy.Fields[0].AsString().trimmed());
        matched += found ? 1 : 0;
        copy.Edit();
        for (int f = kImportFirstMeshField + variableCount; f < fields; ++f) copy.Fields[f].setAsString(zero);
        for (int v = 1; v <= variableCount; ++v)
            copy.Fields[kImportFirstMeshField - 1 + v].setAsString(found ? staging.Fields[v].AsString()
                                                                         : kAbsentUnitValue);
        copy.Post();
    }
    copy.EndWrites();
    return matched;
}

bool writeLines(const QString& path, const QList<QByteArray>& lines, int* error)
{
    QByteArray text;
    for (const QByteArray& line : lines) text += line + "\r\n";
    return WriteWholeBytes(path, text, error);
}

// Every file of the data set being built, whole on the disk: flushed, and
// each table with all the records its header counts.
bool stagedFilesWhole(const QString& folder, int* error)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (!SyncWrittenFile(file.filePath(), error)) return false;
        if (file.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0 &&
            !TableFileIsWhole(file.filePath()))
            return false;
    }
    return true;
}

} // namespace

QString ImportTarget::folder() const
{
    return win::resolvePath(InFolder(InFolder(appDir, kInformationBasesFolder), name));
}

QString BuildImport(const StagedImport& staged, ImportWork& work, ImportTimes* times)
{
    const ImportTarget& t = work.target;
    const QString mesh = existingFile(t.appDir, t.meshTable + QStringLiteral(".dbf"));
    if (mesh.isEmpty()) return kMeshMissingMessage;
    QElapsedTimer timer;
    try {
        QStringList codes;
        int fieldCount = 0;
        readMesh(mesh, codes, fieldCount);
        const QString refusal = MeshRefusal(codes, fieldCount, staged);
        if (!refusal.isEmpty()) return refusal;
        const QString bases = win::resolvePath(InFolder(t.appDir, kInformationBasesFolder));
        if (!QFileInfo(bases).isDir()) {
            errno = 0;
            if (!QDir().mkpath(bases)) return WithWriteError(kCancelled, bases, errno);
            work.madeBases = true;
        }
        int folderError = 0;
        work.tempFolder = makeTempFolder(bases, t.name, folderError);
        if (work.tempFolder.isEmpty()) throw StepFailure{WithWriteError(kCancelled, bases, folderError)};
        timer.start();
        fillStaging(t.appDir, work.tempFolder, staged);
        if (times) times->staging = lap(timer);
        timer.start();
        copyLayer(work);
        if (times) times->copy = lap(timer);
        timer.start();
        const QString table = work.tempFolder + QLatin1Char('/') + t.tableName() + QStringLiteral(".dbf");
        indexCopy(table);
        if (times) times->index = lap(timer);
        timer.start();
        work.unmatched = int(staged.keys.size()) - joinIntoCopy(work.tempFolder, table, staged.variableCount);
        if (times) times->join = lap(timer);
    } catch (const StepFailure& f) {
        AbandonImport(work);
        return f.message;
    } catch (const bde::EDatabaseError& e) {
        AbandonImport(work);
        return e.message();
    }
    return {};
}

QString FinishImport(ImportWork& work, const QList<QByteArray>& dictionary, const QStringList& sourceNote)
{
    const ImportTarget& t = work.target;
    const QString stem = work.tempFolder + QLatin1Char('/') + t.tableName();
    QList<QByteArray> note;
    for (const QString& line : sourceNote) note << win::toCp1252(line);
    int error = 0;
    bool ok = writeLines(stem + QStringLiteral(".txt"), dictionary, &error) &&
              writeLines(stem + QStringLiteral(".fonte.txt"), note, &error);
    // The staging copy stays behind.
    const QString staging = work.tempFolder + QLatin1Char('/') + kStagingTableName;
    ok = ok && QFile::remove(staging);
    // The run's mark does not go with the data set.
    ok = ok && QFile::remove(work.tempFolder + QLatin1Char('/') + QLatin1String(kRunMarkName));
    QFile::remove(QFileInfo(staging).path() + QLatin1Char('/') + QFileInfo(staging).completeBaseName() +
                  QStringLiteral(".cpg"));
    // Nothing goes in place that is not whole.
    ok = ok && stagedFilesWhole(work.tempFolder, &error);
    if (ok) {
        const QString folder = t.folder();
        if (!QFileInfo::exists(folder)) {
            ok = QDir().rename(work.tempFolder, folder);
            if (ok) work.tempFolder.clear();
        } else {
            const QStringList files = QDir(work.tempFolder).entryList(QDir::Files | QDir::Hidden);
            for (const QString& file : files) {
                const QString target = win::resolvePath(InFolder(folder, file));
                if (!ok) break;
                const zufiles::Failure moved = zufiles::moveFile(
                    QFile::encodeName(work.tempFolder + QLatin1Char('/') + file).toStdString(),
                    QFile::encodeName(target).toStdString());
                ok = !moved.failed();
                if (!ok) error = moved.error;
            }
        }
    }
    AbandonImport(work);
    work.madeBases = false;
    if (!ok)
        return WithWriteError(QStringLiteral("O arquivo %1 não pôde ser gravado").arg(t.tableName()),
                              t.folder(), error);
    return {};
}

void AbandonImport(ImportWork& work)
{
    if (!work.tempFolder.isEmpty()) QDir(work.tempFolder).removeRecursively();
    work.tempFolder.clear();
    if (work.madeBases) {
        QDir().rmdir(win::resolvePath(InFolder(work.target.appDir, kInformationBasesFolder)));
        work.madeBases = false;
    }
}

} // namespace census
