// The variable window's keyword search: the first search reads the
// dictionary and lists the matching descriptions; while the hits are shown
// the "Busca" button refines within them. A search that finds nothing
// brings the full list back.
#include "common/KeywordSearch.h"
#include "common/DataFolderGuard.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "variables/procura.h"

#include <vcl/dialogs.h>
#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

namespace census {

namespace {

// The gauge advances one step per line or row looked at, whatever the length of the list: 250
// lines bring it to a quarter.
constexpr int kGaugeSteps = 1000;

// The five data columns of a listed row.
struct ListedRow {
    QString description, unit, fieldNumber, decimals, typeFlag;
};

// Writes one hit at the same row index in both grids, so a row of the shown list leads straight to
// its data. The column order is description, unit, field number, decimals, type flag, and
// Button5Click reads the cells back by these indexes. A null `shown` fills the data grid alone.
void putRow(vcl::TStringGrid* data, vcl::TStringGrid* shown, int row, const ListedRow& r)
{
    const QString cells[] = {r.description, r.unit, r.fieldNumber, r.decimals, r.typeFlag};
    for (int c = 0; c < 5; ++c) data->SetCell(c, row, cells[c]);
    if (shown) shown->SetCell(0, row, r.description);
}

void startGauge(vcl::TGauge* gauge)
{
    gauge->SetProgress(0);
    gauge->SetMaxValue(kGaugeSteps);
    gauge->SetVisible(true);
}

void focus(vcl::TWinControl* c)
{
    // In the VCL, SetFocus raises an exception on a control that is hidden or disabled, hence the
    // test.
    if (c->CanFocus()) c->SetFocus();
}

} // namespace

// Shared ending of both searches when nothing matched. It puts the first-search button back in
// place of the refining one, so the next search reads the dictionary again.
void Trea::backToFullList(vcl::TObject* Sender)
{
    vcl::ShowMessage(QStringLiteral("palavra ou expressão não encontrada"));
    Label2->SetVisible(false);
    Label3->SetVisible(false);
    Button4->SetVisible(true);
    Button5->SetVisible(false);
    // The blank name differs from that of any real dictionary, so the activation called next
    // treats the list as not loaded and reads it again.
    LoadedDictionaryFile = QStringLiteral("        ");
    FormActivate(Sender);
    Edit1->SetText(QString());
    focus(Edit1);
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{StringGrid1, StringGrid2, StringGrid3, StringGrid5})
        c->SetVisible(false);
    StringGrid4->SetVisible(true);
}

void Trea::Edit1KeyPress(vcl::TObject* Sender, char16_t& Key)
{
    // 13 is the Enter key. Whichever search button is visible tells whether the text starts a new
    // search or narrows the hits.
    if (Key != 13) return;
    if (Button4->Visible())
        Button4Click(Sender);
    else
        Button5Click(Sender);
}

// Reads the dictionary from disk, not from the full list, and collects matches in StringGrid1
// (data) and StringGrid5 (shown). The full list stays visible until the hits are ready.
void Trea::Button4Click(vcl::TObject* Sender)
{
    const KeywordQuery search = MakeKeywordQuery(Edit1->Text());
    // Tested before anything is reset, so an empty search leaves the painted map and the lists as
    // they are.
    if (search.folded.isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Falta a expressão a ser pesquisada"));
        focus(Edit1);
        return;
    }
    if (MapPainted == 1) ResetPaintedMap(ResetFor::Search);
    Button5->SetVisible(true);
    Button4->SetVisible(false);
    StringGrid1->ClearCells();
    StringGrid5->ClearCells();
    // Given ample rows before the fill, then cut to the number of hits once that is known.
    StringGrid5->SetRowCount(1500);
    focus(Edit1);
    Memo1->SetVisible(false);
    startGauge(Gauge1);
    StringGrid3->SetTopRow(0);
    for (vcl::TControl* c :
         std::initializer_list<vcl::TControl*>{StringGrid1, StringGrid2, StringGrid3, StringGrid5})
        c->SetVisible(false);
    StringGrid4->SetVisible(true);
    DataDir = win::GetCurrentDir();
    QFile file(win::resolvePath(DataDir + DictionaryFile));
    if (!file.open(QIODevice::ReadOnly)) {
        Gauge1->SetVisible(false);
        ShowCommandFailure(
            win::EInOutError(QStringLiteral("File not found: %1").arg(DataDir + DictionaryFile), 2));
        return;
    }
    int hits = 0;
    // Each line once, the last one included; the description's words are
    // matched, never the unit column.
    QList<QByteArray> lines = file.readAll().split('\n');
    // A file ending in a line break gives an empty last piece: "a\nb\n" splits into "a", "b" and
    // "". It is dropped so that it is not parsed as a variable.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        const DictionaryLine d = ParseDictionaryLine(line);
        // Matches beyond the rows of StringGrid1 are not listed, but the remaining lines are still
        // read and move the gauge.
        if (DescriptionMatches(d.description, search) && hits < StringGrid1->RowCount()) {
            putRow(StringGrid1, StringGrid5, hits,
                   {d.description, d.unit, d.fieldNumber, d.decimals, d.typeFlag});
            ++hits;
        }
        Gauge1->AddProgress(1);
    }
    // The hover code reads this count back to know which rows of the hit list are real.
    Edit5->SetText(QString::number(hits));
    // At least one row is kept, so a search with 0 hits leaves a single blank row.
    StringGrid5->SetRowCount(std::max(hits, 1));
    StringGrid4->SetVisible(false);
    StringGrid5->SetVisible(true);
    Gauge1->SetMaxValue(1);
    // Runs after the hit list was made visible, because it hides that list again and shows the
    // full one.
    if (hits == 0) backToFullList(Sender);
    StringGrid1->SetTopRow(0);
    StringGrid4->SetTopRow(0);
    Gauge1->SetVisible(false);
}

// Narrows the current hits without touching the dictionary file. StringGrid1 is both source and
// target, so the matches are gathered in `kept` first and the grids cleared only afterwards.
// Repeated searches therefore keep narrowing the same set.
void Trea::Button5Click(vcl::TObject* Sender)
{
    const KeywordQuery search = MakeKeywordQuery(Edit1->Text());
    if (search.folded.isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Falta a expressão a ser pesquisada"));
        focus(Edit1);
        return;
    }
    if (MapPainted == 1) ResetPaintedMap(ResetFor::Refine);
    Button4->SetVisible(false);
    Button5->SetVisible(true);
    Memo1->SetVisible(false);
    startGauge(Gauge1);
    for (vcl::TStringGrid* g : {StringGrid1, StringGrid2, StringGrid3}) g->SetTopRow(0);
    StringGrid2->SetVisible(false);
    StringGrid3->SetVisible(false);
    StringGrid1->SetVisible(true);
    // The current hits that match again, in their order.
    std::vector<ListedRow> kept;
    for (int j = 0; j + 1 < StringGrid1->RowCount(); ++j) {
        const QString description = StringGrid1->Cell(0, j).left(199);
        // Rows past the last hit are blank and are skipped here, so the loop needs no hit count.
        if (!description.isEmpty() && DescriptionMatches(description, search))
            kept.push_back({description, StringGrid1->Cell(1, j), StringGrid1->Cell(2, j).left(3),
                            StringGrid1->Cell(3, j).left(1), StringGrid1->Cell(4, j).left(1)});
        Gauge1->AddProgress(1);
    }
    const int hits = int(kept.size());
    StringGrid2->ClearCells();
    for (int h = 0; h < hits; ++h) putRow(StringGrid2, nullptr, h, kept[size_t(h)]);
    Edit5->SetText(QString::number(hits));
    StringGrid1->ClearCells();
    StringGrid5->ClearCells();
    StringGrid5->SetRowCount(1500);
    // Survivors are packed from row 0 in both grids: if hits 2 and 5 match, they become rows 0 and
    // 1.
    for (int h = 0; h < hits; ++h) putRow(StringGrid1, StringGrid5, h, kept[size_t(h)]);
    StringGrid5->SetRowCount(std::max(hits, 1));
    StringGrid1->SetTopRow(0);
    if (hits == 0) backToFullList(Sender);
    StringGrid1->SetTopRow(0);
    StringGrid5->SetTopRow(0);
    Gauge1->SetVisible(false);
    Gauge1->SetMaxValue(1);
}

} // namespace census
