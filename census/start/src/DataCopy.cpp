// The toolbar's copy of the CD-ROM's data folder into the application
// folder.
#include "start/DataCopy.h"

#include "common/ReadProblems.h"
#include "common/WholeFiles.h"
#include "common/WriteProblems.h"
#include "common/FormSupport.h"
#include "common/SessionState.h"
#include "common/FolderState.h"
#include "common/Waits.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

#include <vcl/dialogs.h>
#include <vcl/filectrl.h>
#include <win/clock.h>
#include <win/drives.h>
#include <win/files.h>
#include <win/path.h>

#include <QDir>
#include <QFileInfo>

namespace census {

namespace {

const QString kNoCdRom = QStringLiteral("Drive de CD_ROM vazio ou CD_ROM invalido.");
const QString kCopiedBefore = QStringLiteral(
    "A Base de Informações deste CD_ROM já foi gravado no seu disco rígido - Deseja continuar ? ");
const QString kLongCopy =
    QStringLiteral("O processo de cópia poderá durar alguns minutos - Deseja continuar ? ");
constexpr int kPercent = 100;

bool isFolder(const QString& path) { return QFileInfo(win::resolvePath(path)).isDir(); }

// The folder of `path` below the data folder of the drive whose root is
// `root` ("<root>/virdantex/a/b" -> "\a\b"): the first folder below the
// root is left out, as the copy puts that folder's content into the
// application folder.
QString belowDataFolder(const QString& root, const QString& path)
{
    const QString relative = QDir(root).relativeFilePath(path);
    if (relative.startsWith(QLatin1String(".."))) return {};
    QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) parts.removeFirst();
    QString out;
    for (const QString& p : parts) out += QLatin1Char('\\') + p;
    return out;
}

QString driveRoot(QChar letter)
{
    for (const win::Drive& d : win::drives())
        if (d.letter.toUpper() == letter.toUpper()) return d.root;
    return {};
}

// Asks before a file of the application folder is replaced.
win::CopyConfirm confirmReplace(const QString& target)
{
    const int answer =
        vcl::MessageDlg(QStringLiteral("O arquivo ") + QFileInfo(target).fileName() +
                            QStringLiteral(" já existe - Deseja substituí-lo ? "),
                        vcl::mtConfirmation, vcl::mbYes | vcl::mbYesToAll | vcl::mbNo | vcl::mbCancel);
    switch (answer) {
    case vcl::mrYesToAll: return win::CopyConfirm::YesToAll;
    case vcl::mrNo: return win::CopyConfirm::No;
    case vcl::mrCancel: return win::CopyConfirm::Cancel;
    default: return win::CopyConfirm::Yes;
    }
}

// The copy's progress in the map window's hint line.
bool showProgress(const QString& file, std::int64_t done, std::int64_t total)
{
    const std::int64_t percent = total > 0 ? done * kPercent / total : kPercent;
    Form7->Panel3->SetCaption(file.isEmpty() ? QString()
                                             : QStringLiteral("Copiando %1 (%2%)").arg(file).arg(percent));
    win::processMessages();
    return true;
}

} // namespace

void SpeedButton37Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("copia"))) return;
    const QChar d = FindCdromDrive();
    const QString root = QString(d) + QStringLiteral(":\\");
    if (UpdateDriveChosen == 0 && !d.isNull() && isFolder(root + QStringLiteral("virdantex")))
        BaseDriveFound = 1;
    if (BaseDriveFound == 0) {
        vcl::ShowMessage(kNoCdRom);
        return;
    }
    if (d.isNull() || !win::SetCurrentDir(root)) {
        vcl::ShowMessage(kNoCdRom);
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // The last folder of the walk and a file of it: when that file is in the
    // application folder already, the data was copied before.
    FolderWalk(form.Edit3, form.FileListBox3);
    const QString last = belowDataFolder(driveRoot(d), form.Edit3->Text());
    const QString first =
        form.FileListBox3->Items()->Count() > 0 ? form.FileListBox3->Items()->Strings(0) : QString();
    ChangeFolder(DataDir);
    const bool copiedBefore =
        !first.isEmpty() && QFileInfo(win::resolvePath(AppDir + last + QLatin1Char('\\') + first)).isFile();
    if (vcl::MessageDlg(copiedBefore ? kCopiedBefore : kLongCopy, vcl::mtCustom, vcl::mbYes | vcl::mbNo) ==
        vcl::mrNo)
        return;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    win::CopyCallbacks callbacks;
    callbacks.confirmReplace = confirmReplace;
    callbacks.progress = showProgress;
    // Each file whole or absent in the data folder.
    int copyError = 0;
    callbacks.copyFile = [&copyError](const QString& from, const QString& to, int* error) {
        const bool copied = CopyWholeFile(from, to, WholeFileRole::Kept, error);
        copyError = *error;
        return copied;
    };
    const win::CopyResult r =
        win::copyFiles(QString(d) + QStringLiteral(":\\Virdantex\\*.*"), AppDir, callbacks);
    vcl::Screen->SetCursor(vcl::crDefault);
    const QString cancelled = QStringLiteral("Cancelado");
    if (r.ok && r.aborted) {
        vcl::ShowMessage(cancelled);
    } else if (!r.ok) {
        // A file's copy failed with its error; the copy of the folders
        // themselves with the system's words for it.
        const QString folderProblem = WithWriteProblem(cancelled, AppDir);
        vcl::ShowMessage(copyError != 0               ? WithWriteError(cancelled, AppDir, copyError)
                         : folderProblem != cancelled ? folderProblem
                                                      : WithReason(cancelled, r.error));
    }
}

} // namespace census
