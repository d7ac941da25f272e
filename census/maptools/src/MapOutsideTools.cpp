#include "maptools/MapOutsideTools.h"

#include "common/ReadProblems.h"
#include "common/WholeFiles.h"
#include "common/WriteProblems.h"
#include "common/AreaKml.h"
#include "common/AreaKmlFolders.h"
#include "common/FormSupport.h"
#include "common/ProfileMedia.h"
#include "common/SectorMapRules.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/UserSettings.h"
#include "common/Waits.h"
#include "common/WebAddresses.h"
#include "maptools/MapHitTest.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"

#include <bde/dataset.h>
#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/launcher.h>
#include <win/path.h>
#include <win/viewer.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace census {

namespace {

const QString kCancelled = QStringLiteral("Cancelado");
const QString kBadCode = QStringLiteral("Código do ítem geográfico inválido");
// The time a viewer has to end before it is killed.
constexpr int kViewerCloseGraceMs = 1500;

// The records of the disc table, read through the map window's table.
QList<SectorDisc> readSectorDiscs(bde::TTable& table)
{
    table.setDatabaseName(AppDir);
    table.setTableName(QStringLiteral("numcd.dbf"));
    table.Open();
    QList<SectorDisc> discs;
    for (table.First(); !table.Eof(); table.Next()) {
        if (table.Fields.Count() < 4) break;
        discs.push_back({table.Fields[0].AsString().trimmed(), table.Fields[1].AsString().trimmed(),
                         table.Fields[2].AsString().trimmed(), table.Fields[3].AsString().trimmed()});
    }
    table.Close();
    return discs;
}

bool isFolder(const QString& path) { return QFileInfo(win::resolvePath(path)).isDir(); }

QByteArray readWhole(const QString& path, bool& ok)
{
    QFile f(win::resolvePath(path));
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

// What the hit test on the base layer found for these tools.
enum class ItemHit { NoLayer, Nothing, Item };

// The hit test on the base layer: an item whose code is all digits, nothing
// there (or a code that is not, with a message), or no base layer.
ItemHit hitDigitCodedItem(TForm7& form, int X, int Y, maplt::Feature* feature = nullptr)
{
    const auto values = MapHitTest(form, form.MapLT1->Layers.Item(BaseFileName), X, Y, feature);
    // Without the base layer there is no item to decide on.
    if (!values) return ItemHit::NoLayer;
    if (values->Count() <= 0) return ItemHit::Nothing;
    // The code names a page, a folder and a file: digits only.
    if (!IsDigitCode(ClickedItemCode)) {
        vcl::ShowMessage(kBadCode);
        return ItemHit::Nothing;
    }
    return ItemHit::Item;
}

} // namespace

bool WebPageTool(TForm7& form, int X, int Y)
{
    const ItemHit hit = hitDigitCodedItem(form, X, Y);
    if (hit != ItemHit::Item) return hit == ItemHit::NoLayer;
    const QString address = ProfilePageAddress(ClickedItemCode, webAddresses);
    // Only web addresses reach the desktop's opener.
    if (win::isWebAddress(address)) win::launcher().open(address);
    return true;
}

bool SectorMapTool(TForm7& form, int X, int Y)
{
    const ItemHit hit = hitDigitCodedItem(form, X, Y);
    if (hit != ItemHit::Item) return hit == ItemHit::NoLayer;
    const QString municipality = ClickedItemCode.left(7);
    DataDir = win::GetCurrentDir();
    QList<SectorDisc> discs;
    try {
        discs = readSectorDiscs(*form.Table1);
    } catch (const bde::EDatabaseError& e) {
        vcl::ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    const QString disc = SectorDiscNumber(discs, ClickedItemCode);
    vcl::Screen->SetCursor(vcl::crHourGlass);
    form.Edit[6]->SetText(QString());
    form.Edit[7]->SetText(ClickedItemCode + QStringLiteral(".pdf"));
    bool found = false;
    const QStringList drives = Form1->DriveComboBox1->Items()->toStringList();
    for (int i = FirstSectorMapDrive(FindRemovableDrive()); i < drives.size() && !found; ++i) {
        const QString folder = SectorPdfFolder(drives[i], municipality);
        if (!isFolder(folder)) continue;
        ChangeFolder(folder);
        found = FindFileOnDisk(form.Edit[7]->Text(), form.Edit[13], form.Edit[6]);
    }
    ChangeFolder(DataDir);
    vcl::Screen->SetCursor(vcl::crDefault);
    if (!found) {
        vcl::ShowMessage(SectorDiscMessage(municipality, disc));
        return false;
    }
    SectorPdfFile = form.Edit[6]->Text();
    if (!OpenPdfDocument(SectorPdfFile)) vcl::ShowMessage(QStringLiteral("Instale o Acrobad Reader"));
    return true;
}

bool AreaKmlTool(TForm7& form, int X, int Y)
{
    maplt::Feature feature;
    const ItemHit hit = hitDigitCodedItem(form, X, Y, &feature);
    if (hit != ItemHit::Item) return hit == ItemHit::NoLayer;
    const maplt::Rectangle r = feature.Extent();
    const QString code = ClickedItemCode;
    DataDir = win::GetCurrentDir();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    AreaKmlName = AreaKmlBaseName(code);
    auto fail = [](const QString& text) {
        vcl::Screen->SetCursor(vcl::crDefault);
        vcl::ShowMessage(text);
        return false;
    };
    // The template "padrao1.kml" must be there; the file is written from the
    // lines of "padrao2.txt".
    for (const char* shipped : {"padrao1.kml", "padrao2.txt"})
        if (const QString why = ShippedFileProblem(AppDir + QLatin1Char('\\') + QLatin1String(shipped));
            !why.isEmpty())
            return fail(WithReason(kCancelled, why));
    bool read = false;
    const QByteArray lines = readWhole(AppDir + QStringLiteral("\\padrao2.txt"), read);
    if (!read) return fail(kCancelled);
    const QString folder = NewAreaKmlFolder(code);
    const QString file = folder + QLatin1Char('/') + AreaKmlName + QStringLiteral(".kml");
    int writeError = 0;
    if (folder.isEmpty() ||
        !WriteWholeBytes(file, AreaKmlBytes(lines, {r.Left, r.Top, r.Right, r.Bottom}), &writeError)) {
        SweepAreaKmlFolders();
        return fail(WithWriteError(kCancelled, folder.isEmpty() ? QDir::tempPath() : file, writeError));
    }
    // A viewer started before shows another file: it is closed, and this
    // one starts with the new file (no key strokes are sent).
    if (!ShownKmlFile.isEmpty()) win::viewerProcess().close(kViewerCloseGraceMs);
    const QString viewer = ViewerExePath.isEmpty() ? win::viewerProcess().findExecutable() : ViewerExePath;
    QString error;
    const bool started = win::viewerProcess().startWith(viewer, file, &error);
    if (started) AttachAreaKmlViewer(folder, win::viewerProcess().pid());
    // The files of viewers that have ended (and this one's, when it did
    // not start) go now.
    SweepAreaKmlFolders();
    if (!started)
        return fail(ViewerStartFailure(viewer, error, win::viewerProcess().executable(), UserSettingsFile()));
    ViewerStartedFromMap = 1;
    ShownKmlFile = code;
    vcl::Screen->SetCursor(vcl::crDefault);
    return true;
}

} // namespace census
