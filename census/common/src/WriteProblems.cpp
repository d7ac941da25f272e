/*
 * Turns a failed or doubtful write into a Portuguese message that tells the user what to do.
 * CheckWritable looks at the folder, the file and the free space as they are now, and
 * WriteProblemText words what it finds. After a real failure, WriteErrorText starts from that
 * check, falls back on the error number through checkAfterError, and uses failureText when neither
 * names a problem. The functions that extend a caller's message pass AppDir as the data folder.
 * The checks only query the system, so a later write can still meet something else.
 */
#include "common/WriteProblems.h"

#include "common/FolderState.h"
#include "common/ReadProblems.h"
#include "common/WorkingCopyRecord.h"

#include <vcl/forms.h>
#include <win/path.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

namespace census {

namespace {

const QString kDataFolderAdvice =
    QStringLiteral("O programa grava na pasta de dados as cópias das camadas que abre e os arquivos que "
                   "produz. Copie a pasta de dados para um local onde você possa gravar (por exemplo, a sua "
                   "pasta pessoal) e inicie o programa a partir dela.");
const QString kOtherFolderAdvice = QStringLiteral("Escolha outra pasta.");

// The folder a file goes into: the path itself when it is a folder, else
// its folder; the nearest one that exists on the way up.
QString existingFolderOf(const QString& path)
{
    // For "/dados/a/b.shp" with only "/dados" existing, the walk starts at "/dados/a" and ends at
    // "/dados". A file not yet created is thus judged by the folder that would have to take it.
    const QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        // The root is its own parent, so without this test the loop would not end when no folder
        // is found.
        if (up == folder) break;
        folder = up;
    }
    return QDir::cleanPath(folder);
}

bool inFolder(const QString& folder, const QString& root)
{
    if (root.isEmpty()) return false;
    const QString r = QDir::cleanPath(root);
    // The added slash keeps "/dados2" from counting as inside "/dados".
    return folder == r || folder.startsWith(r + QLatin1Char('/'));
}

// The problem an access check's error stands for.
WriteProblem problemOf(int error, WriteProblem denied)
{
    // The caller chooses what a refusal means: NoPermission when the folder was tested,
    // ReadOnlyFile when the file was. A read-only disk is the same finding for both.
    if (error == EROFS) return WriteProblem::ReadOnlyDisk;
    if (error == EACCES || error == EPERM) return denied;
    // Another error, such as ENOENT, is not a finding, and CheckWritable goes on to its next test.
    return WriteProblem::None;
}

} // namespace

QString WriteProblemText(const WriteCheck& c)
{
    const QString folder = QDir::toNativeSeparators(c.folder);
    switch (c.problem) {
    // The empty text matters: WriteErrorText takes it as the sign to go on to failureText.
    case WriteProblem::None: return {};
    case WriteProblem::ReadOnlyDisk:
        // One arg call fills both markers together, so a folder whose name holds "%2" does not
        // have that part replaced.
        return QStringLiteral(
                   "A pasta %1 está num disco ou local somente para leitura: nada pode ser gravado "
                   "nela. %2")
            .arg(folder, c.dataFolder ? kDataFolderAdvice : kOtherFolderAdvice);
    case WriteProblem::NoPermission:
        return QStringLiteral("Você não tem permissão para gravar na pasta %1. %2")
            .arg(folder, c.dataFolder ? kDataFolderAdvice : kOtherFolderAdvice);
    case WriteProblem::ReadOnlyFile:
        return QStringLiteral(
                   "O arquivo %1 é somente para leitura. Retire a proteção contra gravação do arquivo "
                   "e tente de novo.")
            .arg(QDir::toNativeSeparators(c.file));
    case WriteProblem::DiskFull:
        return QStringLiteral("O disco da pasta %1 está cheio. Libere espaço no disco e tente de novo.")
            .arg(folder);
    case WriteProblem::IsFolder:
        return QStringLiteral("%1 é uma pasta, e o programa precisa gravar um arquivo com esse nome. Mova, "
                              "renomeie ou apague essa pasta e tente de novo.")
            .arg(QDir::toNativeSeparators(c.file));
    }
    return {};
}

WriteCheck CheckWritable(const QString& path, const QString& dataFolder)
{
    WriteCheck c;
    const QString resolved = win::resolvePath(path);
    c.folder = existingFolderOf(resolved);
    // Decides which advice the message ends with: copy the whole data folder elsewhere, or just
    // choose another folder.
    c.dataFolder = inFolder(c.folder, QFileInfo(win::resolvePath(dataFolder)).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(c.folder);
    // Creating an entry in a folder needs both write and search permission on it. The tests run
    // from folder to file to disk, and the first problem found is the one reported.
    if (::access(folder.constData(), W_OK | X_OK) != 0) {
        c.problem = problemOf(errno, WriteProblem::NoPermission);
        if (c.problem != WriteProblem::None) return c;
    }
    const QFileInfo file(resolved);
    // An existing file can refuse writing although its folder allows it; a file that does not
    // exist yet skips this test.
    if (file.isFile() && ::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) != 0) {
        c.problem = problemOf(errno, WriteProblem::ReadOnlyFile);
        c.file = file.absoluteFilePath();
        if (c.problem != WriteProblem::None) return c;
    }
    struct statvfs disk {};
    // f_bavail counts the blocks open to ordinary users, so a disk whose last blocks are reserved
    // for root counts as full. If statvfs itself fails, no problem is reported.
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0) c.problem = WriteProblem::DiskFull;
    return c;
}

QString WithWriteProblem(const QString& message, const QString& path)
{
    return WithReason(message, WriteProblemText(CheckWritable(path, AppDir)));
}

// Every other device error is passed on as 0. The message then rests on what CheckWritable finds,
// or says that the system gave no reason.
QString WithWriteError(const QString& message, const QString& path, QFileDevice::FileError error)
{
    // The file device tells a full disk as a resource error.
    return WithWriteError(message, path, error == QFileDevice::ResourceError ? ENOSPC : 0);
}

WriteProblem WriteProblemOfError(int error)
{
    // Works from the error number alone, so EACCES becomes NoPermission even when the file is what
    // refused; only CheckWritable can tell ReadOnlyFile.
    switch (error) {
    case ENOSPC:
    case EDQUOT: return WriteProblem::DiskFull;
    case EROFS: return WriteProblem::ReadOnlyDisk;
    case EACCES:
    case EPERM: return WriteProblem::NoPermission;
    case EISDIR: return WriteProblem::IsFolder;
    default: return WriteProblem::None;
    }
}

int ErrorOfWriteProblem(WriteProblem problem)
{
    // Not an exact inverse of WriteProblemOfError: EDQUOT comes back as ENOSPC and EPERM as
    // EACCES, while ReadOnlyFile gives EACCES, which maps to NoPermission.
    switch (problem) {
    case WriteProblem::DiskFull: return ENOSPC;
    case WriteProblem::ReadOnlyDisk: return EROFS;
    case WriteProblem::NoPermission:
    case WriteProblem::ReadOnlyFile: return EACCES;
    case WriteProblem::IsFolder: return EISDIR;
    case WriteProblem::None: break;
    }
    return 0;
}

namespace {

// The folder's own state, else the problem the error stands for.
WriteCheck checkAfterError(const QString& path, int error, const QString& dataFolder)
{
    WriteCheck check = CheckWritable(path, dataFolder);
    // The folder's own state says more (a read-only file, whose folder);
    // a full disk whose room came back is known from the error alone.
    if (check.problem == WriteProblem::None) check.problem = WriteProblemOfError(error);
    // CheckWritable does not report IsFolder, so it comes from EISDIR here, and the file name its
    // message needs must be filled in now.
    if (check.problem == WriteProblem::IsFolder)
        check.file = QFileInfo(win::resolvePath(path)).absoluteFilePath();
    return check;
}

} // namespace

namespace {

// The words for a failure that is the program's own finding or an error
// the system names without a problem of the folder; `file` is the file
// written, `folder` the folder it goes into.
QString failureText(int error, const QString& file, const QString& folder)
{
    // The program's own codes share one int with the system's errno values, so they must stay
    // distinct from the errno cases below. Errors that WriteProblemOfError maps, such as ENOSPC,
    // are worded before this function is reached.
    switch (error) {
    case kWrittenNotWhole:
        return QStringLiteral("O arquivo %1 foi gravado, mas a conferência do que foi gravado o achou "
                              "incompleto: o arquivo que já estava lá foi mantido. Verifique o disco da "
                              "pasta %2 e tente de novo.")
            .arg(file, folder);
    case kCopySourceUnread:
        return QStringLiteral("O arquivo de origem da cópia para %1 não pôde ser lido por inteiro: ele não "
                              "pôde ser aberto, mudou enquanto era copiado, ou o disco falhou. Feche os "
                              "programas que o usam e tente de novo.")
            .arg(file);
    case kRecordBusy:
        return QStringLiteral("O registro dos arquivos temporários do programa (%1) onde o arquivo %2 "
                              "seria anotado ficou em uso por outra execução do programa por tempo "
                              "demais. Espere a outra execução terminar o que está gravando e tente de "
                              "novo.")
            .arg(QLatin1String(kCopyRecordName), file);
    case EIO:
        return QStringLiteral("O disco da pasta %1 falhou ao gravar o arquivo %2. Verifique se o disco "
                              "está conectado e em bom estado, e tente de novo.")
            .arg(folder, file);
    case EFBIG:
        return QStringLiteral("O arquivo %1 é grande demais para o disco da pasta %2. Grave-o em outro "
                              "disco.")
            .arg(file, folder);
    case ENAMETOOLONG:
        return QStringLiteral("O nome %1 é longo demais para o sistema. Escolha um nome mais curto ou uma "
                              "pasta mais perto da raiz do disco.")
            .arg(file);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("A pasta do arquivo %1 não existe mais (foi apagada, movida ou o disco foi "
                              "desconectado). Escolha a pasta de novo e tente outra vez.")
            .arg(file);
    case EMFILE:
    case ENFILE:
        return QStringLiteral("O sistema está com arquivos abertos demais e não pôde abrir o arquivo %1. "
                              "Feche outros programas e tente de novo.")
            .arg(file);
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("O arquivo %1 está em uso por outro programa. Feche o programa que o usa e "
                              "tente de novo.")
            .arg(file);
    case 0:
        return QStringLiteral("O sistema não disse por que o arquivo %1 não pôde ser gravado. Verifique "
                              "o disco da pasta %2 e tente de novo.")
            .arg(file, folder);
    default:
        // strerror gives text in the system's language and local encoding, hence fromLocal8Bit.
        return QStringLiteral("O sistema não pôde gravar o arquivo %1: %2. Tente de novo; se a falha se "
                              "repetir, verifique o disco da pasta %3.")
            .arg(file, QString::fromLocal8Bit(std::strerror(error)), folder);
    }
}

} // namespace

QString WithWriteError(const QString& message, const QString& path, int error)
{
    return WithReason(message, WriteErrorText(path, error, AppDir));
}

QString WriteErrorText(const QString& path, int error, const QString& dataFolder)
{
    const WriteCheck check = checkAfterError(path, error, dataFolder);
    // A present folder problem wins over the error: EIO on a disk that is also full gives the
    // full-disk text, and only with no such finding does failureText word EIO.
    if (const QString why = WriteProblemText(check); !why.isEmpty()) return why;
    const QString file = QDir::toNativeSeparators(QFileInfo(win::resolvePath(path)).absoluteFilePath());
    return failureText(error, file, QDir::toNativeSeparators(check.folder));
}

void ShowWriteFailure(const std::exception& error, const QString& path)
{
    // An exception carries no error number here, so the reason can come only from the state of the
    // path after the failure.
    vcl::Application->ShowException(vcl::Exception(WithWriteProblem(QString::fromUtf8(error.what()), path)));
}

QString DataFolderWarning(const QString& folder)
{
    // Passing the folder as its own data folder makes an existing one get the advice to copy the
    // data elsewhere.
    const WriteCheck c = CheckWritable(folder, folder);
    // A full disk at start may be freed before a level is opened.
    if (c.problem != WriteProblem::ReadOnlyDisk && c.problem != WriteProblem::NoPermission) return {};
    return QStringLiteral(
               "A pasta de dados não pode ser gravada, e o programa precisa gravar nela para abrir "
               "os níveis geográficos.\n\n") +
           WriteProblemText(c);
}

} // namespace census
