#include "indicators/indicador.h"

#include "common/FormSupport.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/LevelCaptions.h"
#include "common/SharedState.h"
#include "common/StarterMapGlobals.h"
#include "common/ThematicState.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"

#include <vcl/dialogs.h>
#include <win/path.h>

namespace census {

Tind* ind = nullptr;

namespace {

constexpr int kTemplateLastRow = 16384;
constexpr int kTemplateLastColumn = 256;

enum CatalogueColumn { Description = 0, Table = 1, Field = 2, DataFlag = 3, TypeFlag = 4 };

vcl::TStringGrid* makeList(Tind* w, const QString& name, int columns, bool visible)
{
    auto* g = new vcl::TStringGrid(w);
    g->Name = name;
    g->SetParent(w);
    g->SetColCount(columns);
    g->SetRowCount(1);
    g->SetFixedCols(0);
    g->SetFixedRows(0);
    g->SetOptions(vcl::goRowSelect);
    g->SetVisible(visible);
    return g;
}

} // namespace

Tind::Tind(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("ind");
    SetCaption(QStringLiteral("Cálculo de Indicador"));
    SetClientSize(640, 480);
    SpeedButton4 = makeSpeedButton(this, this, QStringLiteral("SpeedButton4"), 4, 2,
                                   QStringLiteral("Seleciona Variável "));
    SpeedButton4->SetVisible(false);
    SpeedButton6 = makeSpeedButton(this, this, QStringLiteral("SpeedButton6"), 4, 2,
                                   QStringLiteral("Planilha para Cálculo do Indicador"));
    SpeedButton6->SetBounds(4, 2, 70, 24);
    SpeedButton6->SetCaption(QStringLiteral("Planilha"));
    StringGrid4 = makeList(this, QStringLiteral("StringGrid4"), 1, true);
    StringGrid4->SetBounds(4, 30, 632, 260);
    StringGrid4->SetColWidths(0, 1100);
    StringGrid1 = makeList(this, QStringLiteral("StringGrid1"), 5, false);
    Label7 =
        makeLabel(this, this, QStringLiteral("Label7"), QStringLiteral("Variáveis selecionadas "), 4, 296);
    Label7->SetVisible(false);
    for (int k = 0; k < kPickSlots; ++k) {
        const int top = 314 + 22 * k;
        SlotLabels[size_t(k)] = makeLabel(this, this, QStringLiteral("Label%1").arg(2 + k),
                                          QStringLiteral("%1:").arg(k + 1), 4, top + 2);
        SlotEdits[size_t(k)] = makeEdit(this, this, QStringLiteral("Edit%1").arg(2 + k), false);
        SlotEdits[size_t(k)]->SetBounds(24, top, 560, 20);
        SlotEdits[size_t(k)]->SetReadOnly(true);
        SlotButtons[size_t(k)] =
            makeSpeedButton(this, this, QStringLiteral("SpeedButton%1").arg(11 + k), 590, top,
                            QStringLiteral("Lista de variável(eis) - %1").arg(k + 1));
        SlotButtons[size_t(k)]->SetCaption(QStringLiteral("V%1").arg(k + 1));
        for (vcl::TControl* c :
             std::initializer_list<vcl::TControl*>{SlotLabels[size_t(k)], SlotButtons[size_t(k)]})
            c->SetVisible(false);
    }
    Label9 = makeLabel(this, this, QStringLiteral("Label9"), QStringLiteral("Encontrada(s)"), 4, 430);
    Edit10 = makeEdit(this, this, QStringLiteral("Edit10"), false);
    Label10 = makeLabel(this, this, QStringLiteral("Label10"), QStringLiteral("ocorrência(s)"), 130, 430);
    HideSearchCount();
    Edit7 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit7"));
    Edit8 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit8"));
    Edit9 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit9"));
    Edit12 = hiddenControl<vcl::TEdit>(this, QStringLiteral("Edit12"));
    SpeedButton4->OnClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    StringGrid4->OnDblClick = [this](vcl::TObject* s) { SpeedButton4Click(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void Tind::FormActivate(vcl::TObject*)
{
    if (AggregateListChanged == 1) {
        AggregateListChanged = 0;
        return;
    }
    if (IndicatorColumn == 0) {
        AggregateWithPrevious = 0;
        LoadSheetTemplate();
    }
    HideSearchCount();
    fleg->ClearEdits();
    fleg->SetEditsReadOnly(true);
    CentreOnScreen(this);
}

bool Tind::LoadSheetTemplate()
{
    const QString name = QStringLiteral("\\") + XlsTable + QStringLiteral(".xls");
    QString path;
    for (const QString& folder : {DataDir, AppDir})
        if (path.isEmpty() && !folder.isEmpty() && win::FileExists(folder + name)) path = folder + name;
    const QString missing = QStringLiteral("Não contêm tabela de indicadores");
    if (path.isEmpty()) {
        vcl::ShowMessage(missing);
        return false;
    }
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetShowVScrollBar(1);
    sheet->ClearRange(1, 1, kTemplateLastRow, kTemplateLastColumn, f1book::ClearAll);
    sheet->FileName = path;
    try {
        sheet->Read(SheetFileType);
    } catch (const std::exception&) {
        vcl::ShowMessage(missing);
        return false;
    }
    sheet->SetShowEditBar(true);
    sheet->SetFixedRows(kIndicatorHeadingRow);
    sheet->SetFixedCols(1);
    return true;
}

void Tind::HideSearchCount()
{
    Label9->SetVisible(false);
    Edit10->SetVisible(false);
    Label10->SetVisible(false);
}

void Tind::ClearSlotDisplay()
{
    for (int k = 0; k < kPickSlots; ++k) {
        SlotEdits[size_t(k)]->SetText(QString());
        SlotEdits[size_t(k)]->SetVisible(false);
        SlotLabels[size_t(k)]->SetVisible(false);
    }
    Label7->SetVisible(false);
    HideSearchCount();
}

void Tind::SpeedButton4Click(vcl::TObject*)
{
    const int row = StringGrid4->Row();
    PickRow(row);
    if (Edit7->Text().isEmpty()) VariableSource = 0;
}

bool Tind::PickRow(int row)
{
    const auto column = [this, row](CatalogueColumn c) { return StringGrid1->Cell(c, row); };
    PickCandidate candidate;
    candidate.candidateLevelKey = CandidateLevelKey = LevelKeyOf(DictionaryFile);
    candidate.indicatorLevelKey = IndicatorLevelKey;
    candidate.tableName = column(Table).left(35);
    candidate.dataFlag = column(DataFlag);
    candidate.typeFlag = column(TypeFlag);
    Edit7->SetText(candidate.tableName.trimmed());
    VariableTypeFlag = candidate.typeFlag;
    const PickCheck check = CheckPick(candidate);
    if (check.refusal) {
        vcl::ShowMessage(*check.refusal);
        return false;
    }
    if (check.stop) return false;
    Edit8->SetText(column(Field).left(3));
    Edit12->SetText(candidate.dataFlag);
    bool aggregate = false;
    if (IndicatorColumn >= 1)
        aggregate = vcl::MessageDlg(kAggregateQuestion, vcl::mtCustom, vcl::mbYes | vcl::mbNo) == vcl::mrYes;
    if (const std::optional<QString> question = PickQuestion(candidate))
        if (vcl::MessageDlg(*question, vcl::mtCustom, vcl::mbYes | vcl::mbNo) != vcl::mrYes) return false;
    const int slot = PickSlot(IndicatorColumn, aggregate);
    const QString table = candidate.tableName.trimmed();
    BaseFileName = table.left(table.lastIndexOf(QLatin1Char('.')));
    BaseDbfName = BaseFileName + QStringLiteral(".dbf");
    DictionaryFile = QStringLiteral("\\") + BaseFileName + QStringLiteral(".txt");
    SourceNoteFile = QStringLiteral("\\") + BaseFileName + QStringLiteral(".fonte.txt");
    if (slot > kPickSlots) {
        vcl::ShowMessage(kTooManyVariables);
        return false;
    }
    // The slot counts once its column is loaded.
    const int before = IndicatorColumn;
    AggregateWithPrevious = aggregate ? 1 : 0;
    IndicatorColumn = slot;
    if (!find->LoadVariableColumn()) {
        IndicatorColumn = before;
        return false;
    }
    Label7->SetVisible(true);
    SlotLabels[size_t(slot - 1)]->SetVisible(true);
    SlotButtons[size_t(slot - 1)]->SetVisible(true);
    vcl::TEdit* edit = SlotEdits[size_t(slot - 1)];
    edit->SetVisible(true);
    edit->SetText(SlotEditText(slot, aggregate, StringGrid4->Cell(0, row)));
    StringGrid4->SetTopRow(row);
    return true;
}

void Tind::SpeedButton6Click(vcl::TObject*)
{
    if (IndicatorColumn == 0) {
        vcl::ShowMessage(QStringLiteral("Selecione uma variável"));
        return;
    }
    IndicatorImported = 0;
    f1book::TF1Book* sheet = find->F1Book1;
    sheet->SetTextRC(1, 1, QStringLiteral(" "));
    sheet->SetTextRC(2, 1, QStringLiteral(" "));
    for (int j = 1; j <= kIndicatorResultCount; ++j) {
        const int c = ResultColumn(IndicatorColumn, j);
        sheet->SetColWidth(c, kIndicatorColumnWidth);
        sheet->SetTextRC(kIndicatorHeadingRow, c, ResultHeading(j));
    }
    sheet->SetVisible(true);
    for (int k = 0; k < kPickSlots; ++k)
        if (SlotEdits[size_t(k)]->Visible())
            find->SlotLabels[size_t(k)]->SetCaption(SlotEdits[size_t(k)]->Text());
    sheet->SetShowVScrollBar(1);
    const int first = ResultColumn(IndicatorColumn, 1);
    sheet->SetSelection(kIndicatorFirstItemRow, first, kIndicatorFirstItemRow, first);
    sheet->SetActiveCell(kIndicatorFirstItemRow, first);
    find->Show();
}

} // namespace census
