/*
 * Shows the legend of the painted map in a small floating window: the variable, the unit, five
 * class rows and a row for the rest. Limits and colours are not kept here; on activation
 * StoredRows reads them from Form3, and ShowRows writes the result both to this window and to the
 * twin controls on Form7, so the two legends agree. Shared flags decide how much is redone, and
 * FormActivate clears some of them as it uses them, so they must be set before the window is
 * activated. Form3 and Form7 must exist by then, as they are used untested.
 */
#include "shell/Unit10.h"

#include "common/Commands.h"
#include "common/FormSupport.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "shell/faixas.h"

namespace census {

// Starts null; the toolbar's legend and sheet commands use it without a test, so the window has to
// exist before they can run.
TForm10* Form10 = nullptr;

namespace {

// The dash is left out on purpose of these three: its visibility follows a flag of its own,
// dashShown.
void setRowShown(vcl::TPanel* swatch, vcl::TLabel* lower, vcl::TLabel* upper, bool shown)
{
    swatch->SetVisible(shown);
    lower->SetVisible(shown);
    upper->SetVisible(shown);
}

} // namespace

TForm10::TForm10(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form10");
    SetCaption(QStringLiteral("Legenda do Cartograma"));
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetFormStyle(vcl::fsStayOnTop);
    SetColor(vcl::clBtnFace);
    SetClientSize(229, 185);
    Label13 = makeLabel(this, this, QStringLiteral("Label13"), QStringLiteral("Variável :"), 8, 3);
    Label13->Font()->SetStyle(vcl::fsBold);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 18, 213, 32);
    Memo1->SetReadOnly(true);
    Label14 = makeLabel(this, this, QStringLiteral("Label14"), QString(), 8, 18);
    Label14->SetVisible(false);
    Panel3 = makePanel(this, this, QStringLiteral("Panel3"), 8, 52, 213, 17);
    Panel3->SetAlignment(vcl::taLeftJustify);
    Label8 = makeLabel(this, this, QStringLiteral("Label8"), QStringLiteral("Faixas"), 34, 73);
    Label8->Font()->SetStyle(vcl::fsBold);
    Label21 = makeLabel(this, this, QStringLiteral("Label21"), QStringLiteral("Obs."), 176, 73);
    Label21->Font()->SetStyle(vcl::fsBold);
    // The names do not run in row order: Panel3 is the unit line, so the swatches skip it, and the
    // fifth row is Panel6 with Label9 and Label12. These arrays tie each name to its row, and the
    // other methods go by row index.
    static const char* const swatch[5] = {"Panel1", "Panel2", "Panel4", "Panel5", "Panel6"};
    static const char* const lower[5] = {"Label2", "Label4", "Label6", "Label10", "Label9"};
    static const char* const upper[5] = {"Label3", "Label5", "Label7", "Label11", "Label12"};
    // Addresses of the fields, not their values, because the labels are only made in the second
    // loop below.
    vcl::TLabel** counts[] = {&Label22, &Label23, &Label24, &Label25, &Label26, &Label27};
    for (int i = 0; i < 5; ++i) {
        // Rows stand 15 apart: 89, 104, 119, 134, 149. The sixth, at 89 + 5 * 15 = 164, is the
        // "Outros" row, whose count label is Label27.
        const int top = 89 + i * 15;
        ClassSwatches[i] = makePanel(this, this, QString::fromLatin1(swatch[i]), 8, top, 20, 12);
        LowerLabels[i] = makeLabel(this, this, QString::fromLatin1(lower[i]),
                                   i == 4 ? QString::fromLatin1(kLastClassText) : QString(), 34, top);
        DashLabels[i] =
            makeLabel(this, this, QStringLiteral("Label%1").arg(15 + i), QStringLiteral("-"), 96, top);
        UpperLabels[i] = makeLabel(this, this, QString::fromLatin1(upper[i]), QString(), 106, top);
    }
    for (int i = 0; i < 6; ++i)
        *counts[i] =
            makeLabel(this, this, QStringLiteral("Label%1").arg(22 + i), QString(), 176, 89 + i * 15);
    Panel7 = makePanel(this, this, QStringLiteral("Panel7"), 8, 164, 20, 12);
    Panel7->SetColor(0xFFFFFF);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Outros"), 34, 164);
    Panel8 = makePanel(this, this, QStringLiteral("Panel8"), 120, 3, 100, 14);
    Panel8->SetVisible(false);
    Label20 = makeLabel(this, Panel8, QStringLiteral("Label20"), QStringLiteral("município novo"), 2, 0);
    Button1 = new vcl::TButton(this);
    Button1->Name = QStringLiteral("Button1");
    Button1->SetParent(this);
    // One pixel in size: it exists to take the focus away from the memo in FormActivate.
    Button1->SetBounds(0, 0, 1, 1);

    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
}

// n is the number in the label's name and must be 21 to 27, as it is not checked. 21 is the "Obs."
// heading, 22 to 26 are the class rows and 27 the others row; CountLabel(24) reads index 3, the
// third class.
vcl::TLabel* TForm10::CountLabel(int n) const
{
    vcl::TLabel* const labels[] = {Label21, Label22, Label23, Label24, Label25, Label26, Label27};
    return labels[n - 21];
}

void TForm10::FormCreate(vcl::TObject*)
{
    // Centred under the variable window, at the foot of the screen column.
    const int variableWindowWidth =
        Commands().variables.variableWindowBounds ? Commands().variables.variableWindowBounds().Width() : 0;
    const int variableWindowHeight = vcl::Screen->Height() - (Form1 ? Form1->Height() : 0);
    SetLeft((variableWindowWidth - Width()) / 2);
    // The toolbar height taken off above is added back, so only screen and legend count: 1080 high
    // with a legend of 215 gives 1080 - 215 - 2 = 863.
    SetTop(variableWindowHeight + (Form1 ? Form1->Height() : 0) - Height() - 2);
}

LegendRows TForm10::StoredRows()
{
    std::array<QString, 9> limits;
    // Form3 numbers its limit boxes 7 to 15; they land in slots 0 to 8.
    for (int n = 7; n <= 15; ++n) limits[size_t(n - 7)] = Form3->LimitEdit(n)->Text();
    // With whole-number data and user ranges on, the first class takes its two limits from the
    // ranges window instead. An answer that is not exactly two texts is ignored and Form3's limits
    // stand.
    if (VariableDecimals == 0 && UserRangesOn == 1 && ClassCount >= 1 && Commands().panels.firstUserRange) {
        const QStringList first = Commands().panels.firstUserRange();
        if (first.size() == 2) {
            limits[0] = first[0];
            limits[1] = first[1];
        }
    }
    std::array<Colour, 5> colours;
    for (int k = 1; k <= 5; ++k) colours[size_t(k - 1)] = Form3->Swatch(k)->Color();
    return LayOutLegendRows(limits, colours, ClassCount);
}

void TForm10::ShowRows(const LegendRows& l)
{
    struct Legend {
        vcl::TPanel* const* swatches;
        vcl::TLabel* const* lower;
        vcl::TLabel* const* dash;
        vcl::TLabel* const* upper;
    };
    // Both legends have arrays of the same shape, so one loop serves them and a change to a row
    // reaches both.
    const Legend legends[] = {
        {ClassSwatches, LowerLabels, DashLabels, UpperLabels},
        {Form7->ClassSwatches, Form7->LowerLabels, Form7->DashLabels, Form7->UpperLabels}};
    for (const Legend& g : legends) {
        for (int r = 0; r < 5; ++r) {
            const LegendRow& row = l.rows[size_t(r)];
            g.lower[r]->SetCaption(row.lower);
            g.upper[r]->SetCaption(row.upper);
            g.swatches[r]->SetColor(row.colour);
            setRowShown(g.swatches[r], g.lower[r], g.upper[r], row.shown);
            g.dash[r]->SetVisible(row.dashShown);
        }
        // Must follow the loop, which has just set this label by its row's shown flag; the
        // last-class text has the final say.
        g.lower[4]->SetVisible(l.lastClassTextShown);
    }
}

void TForm10::ShowUnit(const QString& unit)
{
    // ShowUnit("km") writes " em km" on both legends.
    const QString line = QStringLiteral(" em ") + unit;
    Panel3->SetCaption(line);
    Form7->Panel9->SetCaption(line);
}

void TForm10::FormActivate(vcl::TObject*)
{
    if (Commands().panels.closeRangesWindow) Commands().panels.closeRangesWindow();
    if (LegendRebuildPending == 0) return;
    // Cleared before the next test, so an activation with RangesFromTrea at 0 uses up the request
    // without redrawing anything.
    LegendRebuildPending = 0;
    if (RangesFromTrea == 0) return;
    const QString caption = Form3->Edit16->Text();
    // The others row is three separate controls, its swatch, text and count, which must appear and
    // vanish together.
    auto showOthers = [this](bool shown) {
        for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{Panel7, Label1, Label27})
            c->SetVisible(shown);
    };
    if (UserRangesPainted == 1) {
        // A paint from the ranges window: the caption and the others row.
        Memo1->Lines()->setStringList({caption});
        showOthers(false);
        if (SpecialRowsPresent == 1 || UserRangesOn == 1 || SingleClassChosen == 1.0) {
            showOthers(true);
            // Counts for one activation only. This branch then returns without touching the class
            // rows or OthersRowShown.
            SingleClassChosen = 0;
        }
        return;
    }
    if (OthersRowShown == 1) {
        Memo1->Lines()->setStringList({caption});
        showOthers(false);
        if (SpecialRowsPresent == 1 || UserRangesOn == 1) {
            // Set each time, since the text left from an earlier file may be the other one.
            Label1->SetCaption(GeoFileName == QLatin1String("Mundo") ? QStringLiteral("Não Informado")
                                                                     : QStringLiteral("Outros"));
            showOthers(true);
        }
        Label14->SetCaption(caption);
    }
    // The rows come from the stored limits every time, so an activation
    // without a new numeric paint shows the same rows again.
    ShowRows(StoredRows());
    OthersRowShown = 0;
    // Puts the caret at the start with nothing selected, so a long variable name is seen from its
    // beginning. The focus then moves off the memo, after a CanFocus test because SetFocus on a
    // control that cannot take it is an error in VCL.
    Memo1->SetSelStart(0);
    Memo1->SetSelLength(0);
    if (Button1->CanFocus()) Button1->SetFocus();
}

// The hint grid row is restored only once a map is painted. Unlike the toolbar's own
// FormMouseMove, this tests none of the three windows, so Form7, Form58 and Form60 must exist
// before the legend can receive the mouse.
void HoverReset()
{
    if (MapPainted == 1 && Commands().variables.restoreHintGridRow) Commands().variables.restoreHintGridRow();
    Form7->Panel3->SetCaption(QString());
    Form58->Hide();
    Form60->Hide();
}

void TForm10::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int) { HoverReset(); }

} // namespace census
