/*
 * Carries out the steps of an output command against the live windows: it copies the legend's
 * texts, colours and flags into a plain view, takes the map picture by way of a scratch file,
 * shows composed images on their windows and writes the results. Composing works from the view, so
 * the view must be read after the map window is up to date. Failures travel as exceptions to
 * RunOutputCommand, which puts the cursor and the current folder back. ChooseOutputFile leaves the
 * hourglass on and relies on that.
 */
#include "output/MapOutputSteps.h"

#include "common/DataFolderGuard.h"
#include "common/Commands.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "common/MapViewState.h"
#include "common/RunFolders.h"
#include "common/WholeFiles.h"
#include "common/WriteProblems.h"
#include "common/SelectionState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "output/JpegFile.h"
#include "output/Unit35.h"
#include "output/Unit37.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "layers/Unit28.h"
#include "shell/Unit7.h"
#include "panels/Unit29.h"

#include <vcl/forms.h>
#include <win/path.h>
#include <win/language.h>

#include <QBuffer>

namespace census {

namespace {

constexpr int kJpegQuality = 100;

QString caption(const vcl::TLabel* l) { return l ? l->Caption() : QString(); }

} // namespace

// Throws when the write fails, with the error number from WriteWholeBytes passed on to the
// message, so callers need no result check.
void WriteWholeFile(const QByteArray& bytes, const QString& target)
{
    int error = 0;
    if (!WriteWholeBytes(target, bytes, &error))
        throw vcl::EFCreateError(
            WithWriteError(win::translated("Cannot create file %1").arg(target), target, error));
}

MapLegendView ReadMapLegend()
{
    MapLegendView v;
    v.institute = Form7->Panel13->Caption();
    v.program = Form7->Panel14->Caption();
    v.title = Form7->Label13->Caption();
    v.variableTitle = Form7->Memo1->Lines()->toStringList();
    v.unit = Form7->Panel9->Caption();
    v.observationHeading = caption(Form10->Label21);
    // The array pairs each observation label with the class row of the same index. A null label
    // reads as an empty text through caption().
    const vcl::TLabel* observations[5] = {Form10->Label22, Form10->Label23, Form10->Label24, Form10->Label25,
                                          Form10->Label26};
    for (int k = 0; k < 5; ++k) {
        PageRow& r = v.rows[size_t(k)];
        r.lower = Form7->LowerLabels[k]->Caption();
        r.separator = Form7->DashLabels[k]->Caption();
        r.upper = Form7->UpperLabels[k]->Caption();
        r.colour = Form7->ClassSwatches[k]->Color();
        r.observation = caption(observations[k]);
    }
    v.noInformation.lower = Form7->Label14->Caption();
    v.noInformation.colour = Form7->Panel11->Color();
    v.noInformation.observation = caption(Form10->Label27);
    v.notes = Form7->Memo2->Lines()->toStringList();
    v.selectionCaption = Form7->Label20->Caption();
    v.selectionColour = Form7->Panel16->Color();
    const QStringList names = Form28->ListBox3->Items()->toStringList();
    // Names and colours come from two separate lists that can differ in length. With three names
    // and two colours the third layer is white instead of reading past the end.
    for (int i = 0; i < names.size(); ++i)
        v.layers.push_back({names[i], size_t(i) < InsertedLayerColors.size()
                                          ? vcl::TColor(InsertedLayerColors[size_t(i)])
                                          : vcl::clWhite});
    v.geoFileName = GeoFileName;
    v.mapPainted = MapPainted;
    v.selectionPainted = SelectionPainted;
    v.classCount = ClassCount;
    v.categoryLegend = SpecialRowsPresent; // `CategoryLegend`: units without information shown
    v.categorical = VariableTypeFlag == QLatin1String("c");
    return v;
}

ScreenClass CurrentScreenClass() { return ScreenClassOf(Form1->Width()); }

namespace {

// The scratch goes into the run's own folder, which a later start removes
// when this run dies before the command ends.
QString scratchParent()
{
    const QString run = RunFolder();
    return run.isEmpty() ? QDir::tempPath() : run;
}

} // namespace

OutputScratch::OutputScratch() : dir_(scratchParent() + QStringLiteral("/virdantex-map-XXXXXX"))
{
    // Throwing here means that a constructed OutputScratch has a usable folder, so file() needs no
    // check of its own.
    if (!dir_.isValid())
        throw vcl::EFCreateError(
            QStringLiteral("Cannot create a temporary folder: %1").arg(dir_.errorString()));
}

QString OutputScratch::file(const QString& name) const { return dir_.filePath(name); }

QImage TakeMapPicture(const OutputScratch& scratch)
{
    const QString file = scratch.file(QStringLiteral("carto.bmp"));
    if (!Form7->MapLT1->ExportMap(1, file, 1.0))
        throw vcl::EFCreateError(win::translated("Cannot create file %1").arg(file));
    // The picture is loaded whole into memory, so the caller can keep it after the scratch file is
    // gone. A null image covers both a missing and an unreadable file.
    QImage picture(file);
    if (picture.isNull()) throw vcl::EFOpenError(win::translated("Cannot open file %1").arg(file));
    return picture;
}

QImage TakeMapPicture(const OutputScratch& scratch, vcl::TColor colour)
{
    maplt::TMapLT* map = Form7->MapLT1;
    // The guard puts the map's former background back on a normal return and also when the export
    // throws. Without it a failed output would leave the map window in the output's colour.
    struct Restore {
        maplt::TMapLT* map;
        maplt::TColor previous;
        ~Restore() { map->BackColor = previous; }
    } restore{map, map->BackColor};
    map->BackColor = maplt::TColor(colour);
    return TakeMapPicture(scratch);
}

void SaveJpeg(const QImage& image, const QString& target)
{
    QByteArray bytes;
    // Encoding comes before any write, so an image that cannot be encoded leaves an existing
    // target untouched. The encoder's runtime_error becomes the same "cannot create" failure that
    // the other steps report.
    try {
        bytes = EncodeJpeg(image, kJpegQuality);
    } catch (const std::runtime_error&) {
        throw vcl::EFCreateError(win::translated("Cannot create file %1").arg(target));
    }
    WriteWholeFile(bytes, target);
}

void SaveBmp(const QImage& image, const QString& target)
{
    // Encoded in memory first, for the same reason as the JPEG: the target is only touched once
    // the bytes are complete.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw vcl::EFCreateError(win::translated("Cannot create file %1").arg(target));
    WriteWholeFile(bytes, target);
}

std::optional<OutputName> ChooseOutputFile(const QString& pattern, const QString& filter,
                                           const QString& extension, const QString& message)
{
    Form1->SaveDialog1->FileName = pattern;
    Form1->SaveDialog1->Filter = filter;
    ChangeFolder(DataDir);
    const bool chosen = Form1->SaveDialog1->Execute();
    // Repeated after the dialog, for a choice and a cancel alike, so that a folder change made
    // while it was open does not outlast it.
    ChangeFolder(DataDir);
    if (!chosen) return std::nullopt;
    vcl::Screen->SetCursor(vcl::crHourGlass);
    OutputName name = SplitOutputName(Form1->SaveDialog1->FileName);
    // The extension was made upper case by SplitOutputName, so callers must pass theirs in upper
    // case too. A mismatch only shows the message and the name is still returned. The vector
    // export, for example, adds its own ending to the stem, so "map.png" is written as "map.svg".
    if (name.extension != extension) vcl::ShowMessage(message);
    return name;
}

void ShowOnImage(vcl::TImage* control, const QImage& image) { control->Picture()->Bitmap()->setImage(image); }

QImage ComposeLayerLegendWindow(const MapLegendView& view, LayerLegendStyle style)
{
    // The window only grows: four layers need 55 + 15 * 4 = 115, and a taller window keeps its
    // height. This must come before the client size is read below, since that size becomes the
    // image's.
    Form35->SetHeight(std::max(Form35->Height(), LayerLegendHeight(int(view.layers.size()))));
    const QImage image = ComposeLayerLegend(view.layers, Form35->Label3->Caption(), view.geoFileName, style,
                                            QSize(Form35->ClientWidth(), Form35->ClientHeight()));
    ShowOnImage(Form35->Image1, image);
    return image;
}

QImage ComposeSeparateLegendWindow(const MapLegendView& view, ScreenClass screen, int y)
{
    // As with the layer legend, the height is settled first because the image takes the resulting
    // client size.
    Form37->SetHeight(std::max(Form37->Height(), SeparateLegendHeight(y)));
    const QImage image =
        ComposeSeparateLegend(view, screen, y, QSize(Form37->ClientWidth(), Form37->ClientHeight()));
    ShowOnImage(Form37->Image1, image);
    return image;
}

vcl::TForm* CategoryLegendWindow()
{
    // The list is read by position: the window at 0, the title memo at 1 and the caption edit at
    // 3. A change of order in CategoryLegendControls must be followed in this function and the two
    // after it. An absent entry or one of another type gives null or an empty text.
    const QList<vcl::TControl*> c = CategoryLegendControls();
    return c.isEmpty() ? nullptr : dynamic_cast<vcl::TForm*>(c.front());
}

QStringList CategoryLegendTitle()
{
    const QList<vcl::TControl*> c = CategoryLegendControls();
    auto* memo = c.size() > 1 ? dynamic_cast<vcl::TMemo*>(c[1]) : nullptr;
    return memo ? memo->Lines()->toStringList() : QStringList();
}

QString CategoryLegendCaption()
{
    const QList<vcl::TControl*> c = CategoryLegendControls();
    auto* edit = c.size() > 3 ? dynamic_cast<vcl::TEdit*>(c[3]) : nullptr;
    return edit ? edit->Text() : QString();
}

// A command may return early, as on a cancelled dialog, or throw; both ways end with the default
// cursor and the data folder current. Only exceptions derived from std::exception are caught,
// others pass through to the caller.
void RunOutputCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        // The cursor and the folder are put back before the failure is shown, so the user does not
        // meet the message under an hourglass.
        vcl::Screen->SetCursor(vcl::crDefault);
        QDir::setCurrent(win::resolvePath(DataDir));
        ShowCommandFailure(e);
        return;
    }
    vcl::Screen->SetCursor(vcl::crDefault);
    ChangeFolder(DataDir);
}

} // namespace census
