// The toolbar's copy of the CD-ROM's data folder into the application
// folder, and its import of the level's indicator sheet into the indicator
// window.
#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/IndicatorSheet.h"
#include "common/IndicatorState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/Waits.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"

#include <f1book/tf1book.h>
#include <f1book/files.h>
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
constexpr int kIndicatorSheetLastCol = 256;

bool isFolder(const QString& path) { return QFileInfo(win::resolvePath(path)).isDir(); }

// The folder of `path` below the data folder of the drive whose root is
// `root` ("<root>/virdantex/a/b" -> "\a\b"): the first folder below the
// root is left out, as the copy puts that folder's content into the
// application folder.
QString belowDataFolder(const QString& root, const QString& path)
{
    const QString relative = QDir(root).relativeFilePath(path);
    // A relative path beginning with ".." means the folder lies outside the drive, so there is
    // nothing to map and the result is empty.
    if (relative.startsWith(QLatin1String(".."))) return {};
    QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // With root "/cd" and path "/cd/virdantex/a/b" the parts are virdantex, a and b; dropping the
    // first leaves "\a\b". The data folder itself gives an empty string, which stands for the
    // application folder.
    if (!parts.isEmpty()) parts.removeFirst();
    QString out;
    for (const QString& p : parts) out += QLatin1Char('\\') + p;
    return out;
}

QString driveRoot(QChar letter)
{
    // Both letters are upper-cased, so "d" finds drive "D"; a letter that is not in the list gives
    // an empty root.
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
    // Any answer not listed, mrYes among them, replaces this one file.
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
    // Multiplying before the integer division keeps the fraction: 512 of 2048 bytes gives 25,
    // where dividing first would give 0. A total of zero counts as 100 and avoids a division by
    // zero.
    const std::int64_t percent = total > 0 ? done * kPercent / total : kPercent;
    Form7->Panel3->SetCaption(file.isEmpty() ? QString()
                                             : QStringLiteral("Copiando %1 (%2%)").arg(file).arg(percent));
    // The copy runs inside the click handler, so pending messages are handled here to let the new
    // caption be painted.
    win::processMessages();
    return true;
}

} // namespace

// Finds the CD-ROM drive, checks whether its data is already in AppDir, asks the user, then copies
// with confirmReplace and showProgress as callbacks.
void TForm1::SpeedButton37Click(vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("copia"))) return;
    const QChar d = FindCdromDrive();
    const QString root = QString(d) + QStringLiteral(":\\");
    // The drive is probed only while no update drive is chosen. BaseDriveFound is shared state, so
    // a value set earlier also passes the next check.
    if (UpdateDriveChosen == 0 && !d.isNull() && isFolder(root + QStringLiteral("virdantex")))
        BaseDriveFound = 1;
    if (BaseDriveFound == 0) {
        vcl::ShowMessage(kNoCdRom);
        return;
    }
    // BaseDriveFound can be set although no drive was found this time, so the letter is tested
    // again before its root becomes the current folder.
    if (d.isNull() || !win::SetCurrentDir(root)) {
        vcl::ShowMessage(kNoCdRom);
        vcl::Screen->SetCursor(vcl::crDefault);
        return;
    }
    // The last folder of the walk and a file of it: when that file is in the
    // application folder already, the data was copied before.
    FolderWalk(Edit3, FileListBox3);
    const QString last = belowDataFolder(driveRoot(d), Edit3->Text());
    const QString first = FileListBox3->Items()->Count() > 0 ? FileListBox3->Items()->Strings(0) : QString();
    // The drive's root was made current above; the data folder is restored before any question is
    // asked.
    ChangeFolder(DataDir);
    // One file decides: AppDir "C:\App", last "\a\b" and first "x.dbf" test "C:\App\a\b\x.dbf". An
    // empty file list counts as not copied before.
    const bool copiedBefore =
        !first.isEmpty() && QFileInfo(win::resolvePath(AppDir + last + QLatin1Char('\\') + first)).isFile();
    if (vcl::MessageDlg(copiedBefore ? kCopiedBefore : kLongCopy, vcl::mtCustom, vcl::mbYes | vcl::mbNo) ==
        vcl::mrNo)
        return;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    win::CopyCallbacks callbacks;
    callbacks.confirmReplace = confirmReplace;
    callbacks.progress = showProgress;
    const win::CopyResult r =
        win::copyFiles(QString(d) + QStringLiteral(":\\Virdantex\\*.*"), AppDir, callbacks);
    vcl::Screen->SetCursor(vcl::crDefault);
    if (!r.ok || r.aborted) vcl::ShowMessage(QStringLiteral("Cancelado"));
}

void TForm1::SpeedButton42Click(vcl::TObject* Sender)
{
    if (Form10->Visible()) Form10->Hide();
    if (ContextHelp(QStringLiteral("indica1"))) return;
    IndicatorImported = 1;
    const QString name = XlsTable + QStringLiteral(".xls");
    QString folder;
    // The name carries no folder, so this tests the current folder, which is taken to be DataDir.
    // A sheet found here wins over one in AppDir.
    if (QFileInfo(win::resolvePath(name)).isFile()) {
        folder = DataDir;
    } else {
        ChangeFolder(AppDir);
        const bool inAppDir = QFileInfo(win::resolvePath(name)).isFile();
        // Restored before the result is examined, so both outcomes leave the data folder current.
        ChangeFolder(DataDir);
        if (!inAppDir) {
            vcl::ShowMessage(QStringLiteral("Não contêm tabela de indicadores"));
            vcl::Screen->SetCursor(vcl::crDefault);
            return;
        }
        folder = AppDir;
    }
    AggregateWithPrevious = 0;
    // Both an unbound command and a null sheet end the import quietly.
    f1book::TF1Book* sheet = Commands().indicatorSheet ? Commands().indicatorSheet() : nullptr;
    if (!sheet) return;
    sheet->SetShowVScrollBar(1);
    // Cleared before the read, so no cell of an earlier import remains beside the new ones, or
    // after a failed read.
    sheet->ClearRange(1, 1, kIndicatorSheetLastRow, kIndicatorSheetLastCol, f1book::ClearAll);
    sheet->FileName = folder + QLatin1Char('\\') + name;
    try {
        sheet->Read(win::resolvePath(sheet->FileName), SheetFileType);
    } catch (const f1book::EF1BookError& e) {
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    // Derived from which cells of column 1 are empty, so it must follow the read.
    IndicatorColumnBase =
        IndicatorColumnBaseOf([sheet](int row) { return sheet->EntryRC(row, 1).isEmpty(); });
    sheet->SetShowEditBar(true);
    sheet->SetFixedRows(3);
    sheet->SetFixedCols(1);
    // Set only after a successful read, and before the import command runs.
    IndicatorFromToolbar = 1;
    IndicatorGeoName = GeoFileName;
    if (Commands().importIndicatorSheet) Commands().importIndicatorSheet(Sender);
}

} // namespace census
