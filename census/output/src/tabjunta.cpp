/*
 * Shows the comparison sheet and lets the user save it as XLS or print it. The data cells are
 * written into F1Book1 from outside, before the window is shown; FormActivate then adds the
 * headings, fixed rows and columns, widths and scale around them. The constructor uses design
 * units, FormCreate scales them to the screen, and activation places the sheet from the scaled
 * sizes.
 */
#include "output/tabjunta.h"

#include "output/ComparisonBuild.h"
#include "common/FolderState.h"
#include "common/FormSupport.h"
#include "shell/ItemSheetWindow.h"
#include "shell/ToolbarTable.h"

#include <win/files.h>

namespace census {

Tjunta* junta = nullptr;

namespace {

constexpr int kToolbarHeight = 34;
constexpr int kButtonStep = 30;
// Added to the button and label heights to give the top of the sheet.
constexpr int kSheetGap = 50;
constexpr int kPrintScale = 85;

// Moves `left` on for the next button, so the order of the calls is the order on the toolbar:
// starting at 6, the buttons stand at 6, 36, 66, 96 and 126. Without an icon file the button shows
// the first letter of its hint, such as "A" for "Ajuda".
vcl::TSpeedButton* toolbarButton(Tjunta* form, const char* name, const char* hint, const char* icon,
                                 int& left)
{
    auto* b =
        makeSpeedButton(form, form->Panel1, QString::fromLatin1(name), left, 4, QString::fromUtf8(hint));
    const QString file = ToolbarIconFile(QString::fromLatin1(icon));
    if (!file.isEmpty())
        b->Glyph()->LoadFromFile(file);
    else
        b->SetCaption(QString::fromUtf8(hint).left(1));
    left += kButtonStep;
    return b;
}

} // namespace

Tjunta::Tjunta(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("junta");
    SetCaption(QStringLiteral("Tabela de Comparação de Municípios"));
    SetClientSize(610, 466);
    Panel1 = makePanel(this, this, QStringLiteral("Panel1"), 0, 0, 600, kToolbarHeight);
    int left = 6;
    SpeedButton1 = toolbarButton(this, "SpeedButton1", "Retorna à Tela Anterior ", "go-previous", left);
    SpeedButton3 = toolbarButton(this, "SpeedButton3", "Imprime Planilha", "document-print", left);
    SpeedButton2 = toolbarButton(this, "SpeedButton2", "Grava Planilha Excel", "document-save", left);
    SpeedButton5 = toolbarButton(this, "SpeedButton5", "Criação de Gráfico", "x-office-presentation", left);
    SpeedButton4 = toolbarButton(this, "SpeedButton4", "Ajuda", "help-browser", left);
    Label1 = makeLabel(this, this, QStringLiteral("Label1"),
                       QStringLiteral("Tabela de Comparação de Municípios: "), 8, kToolbarHeight + 6);
    Label1->Font()->SetStyle(vcl::fsBold);
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
    F1Book1->SetBounds(0, 100, 600, 340);
    F1Book1->SetAlign(vcl::alBottom);
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    PrintDialog1 = new vcl::TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](vcl::TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](vcl::TObject* s) { SpeedButton5Click(s); };
}

void Tjunta::FormCreate(vcl::TObject*)
{
    SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    ScaleToForm(this);
}

void Tjunta::FormActivate(vcl::TObject*)
{
    const int top = SpeedButton1->Height() + Label1->Height() + kSheetGap;
    // The constructor aligned the sheet to the bottom; that has to be lifted first, or the
    // alignment would govern the bounds set next.
    F1Book1->SetAlign(vcl::alNone);
    // A window lower than `top` gives height 0 instead of a negative one.
    F1Book1->SetBounds(0, top, ClientWidth(), std::max(0, ClientHeight() - top));
    F1Book1->SetShowHScrollBar(1);
    F1Book1->SetShowVScrollBar(1);
    F1Book1->SetViewScale(kComparisonViewScale);
    // Leaves at least one row below the fixed ones. The limit is only ever raised here, so a sheet
    // already holding more rows keeps them.
    if (F1Book1->MaxRow() <= kComparisonFixedRows) F1Book1->SetMaxRow(kComparisonFixedRows + 1);
    F1Book1->SetFixedRows(kComparisonFixedRows);
    F1Book1->SetFixedCols(kComparisonFixedCols);
    WritePlacedCells(*F1Book1, ComparisonHeadingCells());
    F1Book1->SetColWidth(1, kComparisonNameWidth);
    F1Book1->SetColWidth(2, kComparisonCodeWidth);
    CentreOnScreen(this);
}

// Returns to StartDir only after a save that gave a file name; a cancelled dialog or an empty
// result leaves the current directory alone.
void Tjunta::SpeedButton2Click(vcl::TObject*)
{
    SaveDialog1->FileName = QStringLiteral("*.XLS");
    SaveDialog1->Filter = QStringLiteral("All files (*.xls)|*.XLS");
    if (!SaveDialog1->Execute()) return;
    if (SaveSheetAsXls(F1Book1, SaveDialog1->FileName, false).isEmpty()) return;
    win::SetCurrentDir(StartDir);
}

void Tjunta::SpeedButton3Click(vcl::TObject*)
{
    if (!F1Book1->Visible()) return;
    // Set before the dialog opens, so the scale and centring stay on the sheet even if printing is
    // cancelled.
    F1Book1->SetPrintScale(kPrintScale, true, 1, 1);
    F1Book1->PrintHCenter = true;
    if (!PrintDialog1->Execute()) return;
    // The user's choices have to be applied before FilePrint starts the job.
    f1book::applyPrintDialog(*PrintDialog1);
    F1Book1->FilePrint(false);
}

void Tjunta::SpeedButton4Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    OpenHelpTopic(QStringLiteral("tabjunta"));
}

void Tjunta::SpeedButton5Click(vcl::TObject*) {}

void Tjunta::SpeedButton1Click(vcl::TObject*) { Close(); }

} // namespace census
