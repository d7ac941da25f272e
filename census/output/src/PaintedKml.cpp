// The painted KML writer and the legend image. The writer reads the painted
// map's state, checks the template, the layer's KML and the colour table,
// and only then colours the value sheet, refills the table and writes the
// painted KML: a check that fails shows "Cancelado" and changes nothing.
#include "output/PaintedKml.h"

#include "common/WriteProblems.h"
#include "common/Commands.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/KmlRestyle.h"
#include "common/MapViewState.h"
#include "common/PaintedKmlRules.h"
#include "common/ReadProblems.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "common/WholeFiles.h"
#include "common/WorkingCopies.h"
#include "output/JpegFile.h"
#include "shell/StarterMap.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "variables/VariableWindow.h"
#include "panels/Unit29.h"
#include "panels/Unit30.h"

#include <f1book/tf1book.h>
#include <maplt/layer.h>
#include <vcl/dialogs.h>
#include <vcl/graphics.h>
#include <win/files.h>
#include <win/path.h>

#include <win/language.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>

namespace census {

namespace {

const QString kColourTable = QStringLiteral("trivok.dbf");
const QString kColourIndex = QStringLiteral("cod");
constexpr int kCodeWidth = 15;
constexpr int kColourTextWidth = 20;
constexpr maplt::TColor kLegendGrey = 0x808080;
// The legend picture's JPEG quality: the class library's default.
constexpr int kLegendJpegQuality = 90;

// One row of the value sheet with the colour it gets.
struct SheetRow {
    QString code, value;
    Colour colour = kKmlWhite;
};

// The painted map's state as the colours are read from it.
PaintedMapColouring paintedMap()
{
    PaintedMapColouring m;
    m.categorical = VariableTypeFlag == QLatin1String("c");
    m.classCount = ClassCount;
    m.breaks = ClassBreaks;
    m.boundedTop = SpecialRowsPresent == 1;
    m.decimals = VariableDecimals;
    if (auto layer = Form7->MapLT1->Layers.Item(BaseFileName)) m.renderer = layer->Renderer.get();
    if (m.categorical) {
        m.categoryFileLines = CategoryFileLines();
        m.paintedCategoryLines = PaintedCategoryLines();
    }
    return m;
}

// The rows of the value sheet (as many as the painter put there and the
// sheet holds), ordered by code as the sheet's sort orders them, each with
// its colour.
std::vector<SheetRow> colouredRows(const f1book::TF1Book& sheet, const PaintedMapColouring& map)
{
    const int n = std::max(0, std::min(PaintedRowCount.toInt(), sheet.LastRow()));
    std::vector<SheetRow> rows;
    rows.reserve(size_t(n));
    for (int r = 1; r <= n; ++r) rows.push_back({sheet.TextRC(r, 1), sheet.TextRC(r, 2)});
    for (SheetRow& row : rows) row.colour = ValueRowColour(row.value, map);
    return rows;
}

const QString kCancelled = QStringLiteral("Cancelado");
const QString kReopenLevel =
    QStringLiteral("Abra o nível geográfico de novo (\"Seleciona Arquivo\") e tente outra vez.");

// "Cancelado", then why and what to do on a paragraph of its own.
QString cancelledBecause(const QString& why) { return WithReason(kCancelled, why); }

// Stops the writer: `message` ("Cancelado" and why) and the normal cursor.
bool cancelled(const QString& message = kCancelled)
{
    vcl::ShowMessage(message);
    vcl::Screen->SetCursor(vcl::crDefault);
    return false;
}

} // namespace

QString LayerKmlMissing(const QString& path)
{
    if (win::FileExists(path)) return {};
    // A folder in its place: no program deleted it.
    if (const QString resolved = win::resolvePath(path); QFileInfo(resolved).isDir())
        return WriteErrorText(resolved, EISDIR, AppDir) + QLatin1Char(' ') + kReopenLevel;
    // The opening could not make it: that why, not another program's doing.
    if (const QString why = WhyFileNotMade(path); !why.isEmpty())
        return QStringLiteral("O arquivo %1 da camada não foi feito ao abrir o nível geográfico:\n%2\n")
                   .arg(QDir::toNativeSeparators(win::resolvePath(path)), why) +
               kReopenLevel;
    return QStringLiteral(
               "O arquivo %1, que o programa fez da camada ao abrir o nível geográfico, não está mais "
               "na pasta %2: outro programa, ou outra execução deste programa, pode tê-lo apagado. ")
               .arg(win::ExtractFileName(path),
                    QDir::toNativeSeparators(QFileInfo(win::resolvePath(path)).absolutePath())) +
           kReopenLevel;
}

QString PlainKmlFile() { return InFolder(AppDir, BaseFileName + QStringLiteral(".kml")); }
QString PaintedKmlFile() { return InFolder(AppDir, BaseFileName + QStringLiteral("A.kml")); }
QString KmlTemplateFile() { return InFolder(AppDir, QStringLiteral("padrao1.kml")); }
QString ViewerImageKml() { return InFolder(AppDir, QStringLiteral("imagem.kml")); }
QString LegendImageFile() { return InFolder(AppDir, QStringLiteral("CARTO1.JPG")); }

bool ColourTableUsable(const QString& folder, QString* why)
{
    bde::TTable table;
    table.setDatabaseName(folder);
    table.setTableName(kColourTable);
    if (!table.Exists()) return true;
    try {
        table.setIndexName(kColourIndex);
        table.Open();
        const bool fields = table.FieldCount() >= 2;
        table.Close();
        if (!fields && why)
            *why = QStringLiteral("A tabela %1 não tem os campos de código e cor").arg(kColourTable);
        return fields;
    } catch (const std::exception& e) {
        if (why) *why = QString::fromUtf8(e.what());
        return false;
    }
}

namespace {

// Fills the copy of the colour table at `temporary` (made anew when the
// table did not exist) through the table object of the toolbar window.
void fillColourTable(const QFileInfo& temporary, bool create, const std::vector<UnitColour>& rows)
{
    bde::TTable& table = *Form1->Table5;
    table.setDatabaseName(temporary.absolutePath());
    table.setTableName(temporary.fileName());
    table.setIndexName(QString());
    if (create)
        table.CreateTable(
            {{QStringLiteral("COD"), 'C', kCodeWidth, 0}, {QStringLiteral("COR"), 'C', kColourTextWidth, 0}});
    table.EmptyTable();
    table.setIndexName(kColourIndex);
    table.Open();
    table.BeginWrites();
    for (const UnitColour& r : rows) {
        table.Append();
        table.Fields[0].setAsString(r.code);
        table.Fields[1].setAsString(r.colour);
        table.Post();
    }
    table.EndWrites();
    table.Close();
}

} // namespace

void RefillColourTable(const QString& folder, const std::vector<UnitColour>& rows)
{
    bde::TTable& table = *Form1->Table5;
    table.Close();
    // The table is filled in a copy that replaces it once whole.
    const QString path = win::resolvePath(InFolder(folder, kColourTable));
    const bool existed = QFileInfo(path).isFile();
    WholeFile copy(path);
    // A new table's code page file, made by the database beside the copy.
    QString temporaryCodePage;
    const QString failed = QStringLiteral("Não foi possível gravar a tabela %1").arg(kColourTable);
    int error = 0;
    try {
        QFile current(path);
        if (!copy.open() ||
            (existed && (!current.open(QIODevice::ReadOnly) || !copy.write(current.readAll()))) ||
            !copy.close())
            throw bde::EDatabaseError(failed);
        const QFileInfo temporary(copy.temporaryPath());
        if (!existed) {
            temporaryCodePage = temporary.absolutePath() + QLatin1Char('/') + temporary.completeBaseName() +
                                QStringLiteral(".cpg");
            // On the record before the database writes it.
            if (!RememberWorkingCopy(temporaryCodePage, &error)) throw bde::EDatabaseError(failed);
        }
        fillColourTable(temporary, !existed, rows);
        const QString codePage = win::resolvePath(
            InFolder(folder, QFileInfo(kColourTable).completeBaseName() + QStringLiteral(".cpg")));
        if (!existed && !QFileInfo::exists(codePage) &&
            !CopyWholeFile(temporaryCodePage, codePage, WholeFileRole::Kept, &error))
            throw bde::EDatabaseError(failed);
        // Whole: every record there, as its header counts them.
        if (!copy.commit(TableFileIsWhole)) throw bde::EDatabaseError(failed);
    } catch (const std::exception& e) {
        // Why, while what was written still takes its room on the disk.
        const QString why =
            WithWriteError(QString::fromUtf8(e.what()), path, copy.error() != 0 ? copy.error() : error);
        table.Close();
        copy.discard();
        if (!temporaryCodePage.isEmpty()) DeleteWorkingCopy(temporaryCodePage);
        table.setDatabaseName(folder);
        table.setTableName(kColourTable);
        throw bde::EDatabaseError(why);
    }
    if (!temporaryCodePage.isEmpty()) DeleteWorkingCopy(temporaryCodePage);
    table.setDatabaseName(folder);
    table.setTableName(kColourTable);
}

bool SpeedButton46Click(TForm1&, vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crHourGlass);
    f1book::TF1Book* sheet = ValueSheet();
    if (!sheet || !IsKmlAlpha(KmlAlpha.toLatin1())) return cancelled();

    // The checks, before anything changes.
    if (const QString why = ShippedFileProblem(KmlTemplateFile()); !why.isEmpty())
        return cancelled(cancelledBecause(why));
    if (const QString why = LayerKmlMissing(PlainKmlFile()); !why.isEmpty())
        return cancelled(cancelledBecause(why));
    QFile plain(win::resolvePath(PlainKmlFile()));
    if (!plain.open(QIODevice::ReadOnly)) return cancelled(cancelledBecause(UnreadableFileText(plain)));
    if (QString why; !ColourTableUsable(AppDir, &why))
        return cancelled(cancelledBecause(
            why + QStringLiteral("\n\nCopie de novo o arquivo %1 da instalação do programa, ou apague-o para "
                                 "que o programa faça outro, e tente outra vez.")
                      .arg(QDir::toNativeSeparators(InFolder(AppDir, kColourTable)))));
    const PaintedMapColouring map = paintedMap();
    const int n = std::max(0, std::min(PaintedRowCount.toInt(), sheet->LastRow()));
    // The colours of the sorted rows, and each code's first colour (the
    // table's lookup finds a code's first record).
    std::vector<SheetRow> rows = colouredRows(*sheet, map);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SheetRow& a, const SheetRow& b) { return a.code < b.code; });
    QHash<QString, QByteArray> digits;
    digits.reserve(qsizetype(rows.size()));
    for (const SheetRow& r : rows)
        if (!digits.contains(r.code)) digits.insert(r.code, KmlColourDigits(ColorToString(r.colour)));
    KmlRestyleOptions options;
    options.alpha = KmlAlpha.toLatin1();
    options.outline = OutlineOn != 0 ? 1 : 0;
    options.colourOf = [&digits](const QString& code) {
        return digits.value(code, QByteArrayLiteral("FBFBFB"));
    };
    // The painted KML goes to a file that replaces the target only at the
    // end; a KML that is not well-formed leaves nothing.
    const QString target = PaintedKmlFile();
    WholeFile out(target, WholeFileRole::WorkingCopy);
    if (!out.open()) return cancelled(WithWriteError(kCancelled, target, out.error()));
    const KmlRestyleResult painted = RestyleKml(
        plain, [&out](const char* p, qsizetype size) { return out.write(p, size); }, options);
    plain.close();
    // A block the disk refused is said with why (the failed file, gone, is
    // known from its error).
    if (painted.unwritten) return cancelled(WithWriteError(kCancelled, target, out.error()));
    if (!painted.ok)
        return cancelled(cancelledBecause(
            QStringLiteral("O arquivo %1, que o programa fez da camada ao abrir o nível geográfico, está "
                           "danificado (%2). ")
                .arg(QDir::toNativeSeparators(PlainKmlFile()), painted.error) +
            kReopenLevel));

    // The sheet: its rows sorted on the code (columns 1 and 2 move), and
    // their colour texts in column 3.
    std::vector<UnitColour> table;
    table.reserve(size_t(n));
    {
        const f1book::Book::ChangeBurst burst(*sheet);
        if (n > 0) sheet->Sort(1, 1, n, 2, true, {1});
        const std::vector<SheetRow> sorted = colouredRows(*sheet, map);
        for (int r = 1; r <= int(sorted.size()); ++r) {
            const QString text = ColorToString(sorted[size_t(r - 1)].colour);
            sheet->SetTextRC(r, 3, text);
            table.push_back({sorted[size_t(r - 1)].code, text});
        }
    }
    try {
        RefillColourTable(AppDir, table);
    } catch (const std::exception& e) {
        // The table's failure says which file and why.
        return cancelled(cancelledBecause(QString::fromUtf8(e.what())));
    }

    // The painted KML takes its name once whole (the template's copy the
    // painted text would replace at once is not made first).
    if (!out.commit()) return cancelled(WithWriteError(kCancelled, target, out.error()));
    return true;
}

bool SpeedButton50Click(TForm1&, vcl::TObject*)
{
    QList<vcl::TControl*> greyed;
    if (MappedTypeFlag == QLatin1String("c") || MappedTypeFlag == QLatin1String("s")) {
        greyed = CategoryLegendControls();
    } else {
        greyed = {Form10, Form10->Memo1, Form10->Panel3};
    }
    if (greyed.isEmpty()) return true;
    for (vcl::TControl* c : greyed) c->SetColor(kLegendGrey);
    auto* window = static_cast<vcl::TForm*>(greyed.front());
    // Encoded as the class library's JPEG picture would be, then written whole.
    int error = 0;
    QByteArray bytes;
    try {
        bytes = EncodeJpeg(window->GetFormImage(), kLegendJpegQuality);
    } catch (const std::exception&) {
        bytes.clear(); // said below as a file that cannot be made
    }
    const QString image = win::resolvePath(LegendImageFile());
    const bool written = !bytes.isEmpty() && WriteWholeBytes(image, bytes, &error);
    for (vcl::TControl* c : greyed) c->SetColor(kLegendGrey);
    // The export ends as its other failures end it: said, no viewer started.
    if (!written)
        return cancelled(cancelledBecause(WithWriteError(
            win::translated("Cannot create file %1").arg(QDir::toNativeSeparators(image)) + QLatin1Char('.'),
            image, error)));
    return true;
}

} // namespace census
