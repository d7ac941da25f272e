/*
 * Selects whole groups of units and builds a value table for the members of those groups. Choosing
 * a level sets the table names and loads two lists: the groups to pick from and the members with
 * their group keys. Adding or removing a group changes the chosen list, and rebuildMembers then
 * derives the members from it. SpeedButton1Click joins those members to the painted map's item
 * sheet and shows the result. SelectedGroupCount bounds the chosen list, so it has to be right
 * before the members are rebuilt.
 */
#include "selection/Unit36.h"

#include "selection/SelectionLists.h"
#include "selection/Unit12.h"
#include "common/FormSupport.h"
#include "common/SelectionTable.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit13.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"
#include "selection/SelectionSteps.h"

#include <bde/table.h>
#include <vcl/dialogs.h>

namespace census {

TForm36* Form36 = nullptr;

namespace {

// Unlike the shared EmptyGrid, this also cuts the grid back to one row.
void emptyGrid(vcl::TStringGrid* g)
{
    g->ClearCells();
    g->SetRowCount(1);
    g->SetTopRow(0);
}

} // namespace

TForm36::TForm36(vcl::TComponent* AOwner)
    : TSelectionWindow(AOwner, QStringLiteral("Form36"), QStringLiteral("Tipo de seleção - "),
                       QStringLiteral("  Digite ou selecione o nome da unidade geográfico :"))
{
    // The radio group is hidden and serves as the store of the chosen level; OpenGroupLevel sets
    // it from code.
    RadioGroup1 = hiddenControl<vcl::TRadioGroup>(this, QStringLiteral("RadioGroup1"));
    RadioGroup1->SetCaption(QStringLiteral("Niveis Geográfico"));
    RadioGroup1->Items()->setStringList(GroupLevelItems());
    StringGrid2 = MakeListGrid(this, QStringLiteral("StringGrid2"), 0, 0, 10, 10);
    StringGrid2->SetVisible(false);
    Edit18->OnChange = [this](vcl::TObject* s) { Edit18Change(s); };
    StringGrid6->OnDblClick = [this](vcl::TObject* s) { StringGrid6DblClick(s); };
    Button1->OnClick = [this](vcl::TObject* s) { StringGrid6DblClick(s); };
    Button3->OnClick = [this](vcl::TObject* s) { Button3Click(s); };
    auto button = [this](const char* name, const char* hint, const char* icon, int left) {
        return MakeWindowButton(this, name, hint, icon, left);
    };
    SpeedButton2 = button("SpeedButton2", "Retorna à Tela Anterior", "go-previous", 8);
    SpeedButton1 = button("SpeedButton1", "Gera planilha das unidades geográficos selecionados",
                          "x-office-spreadsheet", 36);
    SpeedButton6 = button("SpeedButton6", "Ajuda", "help-browser", 64);
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton6->OnClick = [this](vcl::TObject* s) { SpeedButton6Click(s); };
    Button1->Default = true;
    SpeedButton2->Cancel = true;
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm36::FormCreate(vcl::TObject*)
{
    SelectedGroupCount = 0;
    GroupMemberTable = QStringLiteral("mun");
    CentreOnScreen(this);
}

void TForm36::FormActivate(vcl::TObject*)
{
    StringGrid6->SetRow(0);
    StringGrid6->SetTopRow(0);
    Edit18->SetText(QString());
    if (Edit18->CanFocus()) Edit18->SetFocus();
}

void TForm36::ClearChoice() { RadioGroup1->SetItemIndex(-1); }

void TForm36::RadioGroup1Click(vcl::TObject*)
{
    const int level = RadioGroup1->ItemIndex();
    // An index of -1 means that no level is chosen, and the tables and lists stay as they are.
    if (level < 0 || level >= kGroupLevelCount) return;
    const GroupLevel& l = GroupLevelAt(level);
    // The names must be in place before the two loads below, which open the tables they name.
    GroupTableName = QString::fromLatin1(l.groupTable);
    GroupCaption = QString::fromUtf8(l.caption);
    GroupMemberTable = QString::fromLatin1(l.memberTable);
    for (vcl::TStringGrid* g : {StringGrid6, StringGrid7, StringGrid1, StringGrid2}) emptyGrid(g);
    SelectedGroupCount = 0;
    GroupMemberCount = 0;
    // Emptied with the count, since these members belong to the former level.
    chosenMembers_.clear();
    LoadGroupList();
    LoadMemberList();
    Label1->SetCaption(QStringLiteral("Tipo de seleção - ") + RadioGroup1->Items()->Strings(level));
}

// Choices made earlier are dropped too, even when the table then fails to open.
void TForm36::LoadGroupList()
{
    emptyGrid(StringGrid7);
    SelectedGroupCount = 0;
    emptyGrid(StringGrid6);
    bde::TTable table;
    if (!OpenAppTable(table, GroupTableName, QStringLiteral("codnome"))) return;
    StringGrid6->SetRowCount(std::max(1, table.RecordCount()));
    int row = 0;
    for (table.First(); !table.Eof(); table.Next(), ++row) {
        EnsureGridRow(StringGrid6, row);
        StringGrid6->SetCell(0, row, FieldText(table, 1) + QStringLiteral("-") + FieldText(table, 2));
        StringGrid6->SetCell(1, row, FieldText(table, 0));
    }
    StringGrid6->SetRowCount(std::max(1, row));
    table.Close();
}

void TForm36::LoadMemberList()
{
    memberList_.clear();
    emptyGrid(StringGrid1);
    const int level = RadioGroup1->ItemIndex();
    if (level < 0 || level >= kGroupLevelCount) return;
    const GroupLevel& l = GroupLevelAt(level);
    bde::TTable table;
    if (!OpenAppTable(table, GroupMemberTable, QString::fromLatin1(l.memberIndex))) return;
    memberList_.reserve(size_t(std::max(0, table.RecordCount())));
    // The level says which fields hold the member code and the group key; a field the table lacks
    // is read as empty text.
    for (table.First(); !table.Eof(); table.Next())
        memberList_.push_back({FieldText(table, l.memberCodeField), FieldText(table, l.groupKeyField)});
    table.Close();
    // The grid mirrors memberList_, with the code in column 0 and the key in column 1.
    StringGrid1->SetRowCount(std::max(1, int(memberList_.size())));
    for (int r = 0; r < int(memberList_.size()); ++r) {
        StringGrid1->SetCell(0, r, memberList_[size_t(r)].code);
        StringGrid1->SetCell(1, r, memberList_[size_t(r)].groupKey);
    }
}

void TForm36::Edit18Change(vcl::TObject*) { SelectRowStartingWith(StringGrid6, Edit18->Text()); }

// Returns the keys in the order chosen. The loop is bounded by both the count and the grid, so a
// count that is too high does not read past the last row.
QStringList TForm36::ChosenKeys() const
{
    QStringList keys;
    for (int r = 0; r < SelectedGroupCount && r < StringGrid7->RowCount(); ++r)
        keys << StringGrid7->Cell(1, r);
    return keys;
}

QStringList TForm36::ChosenNames() const
{
    QStringList names;
    for (int r = 0; r < SelectedGroupCount && r < StringGrid7->RowCount(); ++r)
        names << StringGrid7->Cell(0, r);
    return names;
}

void TForm36::rebuildMembers()
{
    // The members are worked out afresh from the remaining keys, so removing a group needs no
    // record of which members it brought in.
    chosenMembers_ = MembersOfGroups(ChosenKeys(), memberList_);
    GroupMemberCount = int(chosenMembers_.size());
    StringGrid2->ClearCells();
    StringGrid2->SetRowCount(std::max(1, GroupMemberCount));
    for (int r = 0; r < GroupMemberCount; ++r) {
        // The columns are the reverse of StringGrid1: here the group key comes first and the
        // member code second.
        StringGrid2->SetCell(0, r, chosenMembers_[size_t(r)].groupKey);
        StringGrid2->SetCell(1, r, chosenMembers_[size_t(r)].code);
    }
}

void TForm36::StringGrid6DblClick(vcl::TObject*)
{
    if (SelectedGroupCount < 0) SelectedGroupCount = 0;
    const int row = StringGrid6->Row();
    const QString text = StringGrid6->Cell(0, row);
    if (text.isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de ítem geográfico"));
        return;
    }
    // The stored key is derived from the level and the listed code, because members are matched by
    // group key. The duplicate test below therefore compares keys, not names.
    const QString key = GroupKeyOf(RadioGroup1->ItemIndex(), StringGrid6->Cell(1, row));
    if (ChosenKeys().contains(key)) {
        vcl::ShowMessage(QStringLiteral("Ítem selecionado já selecionada"));
        return;
    }
    // Makes room for the new group and a blank row after it.
    EnsureGridRow(StringGrid7, SelectedGroupCount + 1);
    StringGrid7->SetCell(0, SelectedGroupCount, text);
    StringGrid7->SetCell(1, SelectedGroupCount, key);
    ++SelectedGroupCount;
    rebuildMembers();
    ReadyForNextName();
}

void TForm36::Button3Click(vcl::TObject*)
{
    const int row = StringGrid7->Row();
    // Rows at or beyond the count hold no group, so this also protects the blanking of row count -
    // 1 when nothing is chosen.
    if (row >= SelectedGroupCount || StringGrid7->Cell(0, row).isEmpty()) {
        vcl::ShowMessage(QStringLiteral("Não houve seleção de setor"));
        return;
    }
    // With 4 groups and row 1 removed, rows 2 and 3 move to 1 and 2, and the old copy in row 3 is
    // blanked below.
    for (int r = row; r + 1 < SelectedGroupCount; ++r) {
        StringGrid7->SetCell(0, r, StringGrid7->Cell(0, r + 1));
        StringGrid7->SetCell(1, r, StringGrid7->Cell(1, r + 1));
    }
    StringGrid7->SetCell(0, SelectedGroupCount - 1, QString());
    StringGrid7->SetCell(1, SelectedGroupCount - 1, QString());
    --SelectedGroupCount;
    // The members follow the chosen groups that remain.
    rebuildMembers();
}

void TForm36::SpeedButton1Click(vcl::TObject*)
{
    if (StringGrid7->Cell(1, 0).isEmpty()) return;
    // The values are read from the item sheet of the painted map, so without one there is nothing
    // to tabulate.
    if (MapPainted != 1) {
        vcl::ShowMessage(QStringLiteral("Opção disponível somente com cartograma pintado"));
        return;
    }
    Close();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    if (toolbarButton(ToolbarButton::MunicipalTable)->Enabled()) {
        Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(true);
        toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(true);
    }
    SelectionValueRules rules;
    rules.builder = SelectionBuilder::Group;
    rules.variableDecimals = VariableDecimals;
    rules.categorized = VariableTypeFlag == QLatin1String("c");
    rules.specialLines = Form1->ListBox8->Items()->toStringList();
    QStringList codes;
    for (const GroupMember& m : chosenMembers_) codes << m.code;
    const SelectionTable t =
        SelectionByMembers(ItemTableRows(Form4->F1Book1, PaintedRowCount.toInt()), codes, rules);
    GroupRowCount = int(t.rows.size());
    // The source lines start 10 rows past the member count: 25 members put them at row 35.
    WriteSelectionTable(Form13->F1Book1, t, GroupMemberCount + 10);
    // This counts the chosen members, while GroupRowCount holds the rows that reached the table;
    // the two can differ.
    SelectionRowCount = GroupMemberCount;
    SelectionActive = 1;
    vcl::Screen->SetCursor(vcl::crDefault);
    // Comes last, when the sheet and the counts it goes with are complete.
    ShowSelectionTable();
}

// Leaving by this button gives up the selection: the list is emptied, the selection is marked
// inactive and the entries for its table are disabled.
void TForm36::SpeedButton2Click(vcl::TObject*)
{
    Close();
    Form7->Show();
    emptyGrid(StringGrid7);
    Form1->Mostratabeladosmunicpiosselecionados1->SetEnabled(false);
    toolbarButton(ToolbarButton::ItemsSheet)->SetEnabled(false);
    SelectionActive = 0;
    // Must be zero before the rebuild, so that ChosenKeys returns no keys.
    SelectedGroupCount = 0;
    rebuildMembers();
}

void TForm36::SpeedButton6Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    OpenHelpTopic(QStringLiteral("selgeo"));
}

void ShowGroupWindow()
{
    // Reloading also empties the chosen list, so the window opens without earlier choices.
    Form36->LoadGroupList();
    Form36->Show();
}

void OpenGroupLevel(int level)
{
    Form36->RadioGroup1->SetItemIndex(level);
    // The handler is called directly, because the constructor attaches none to the radio group.
    Form36->RadioGroup1Click(Form36);
}

GroupSelectionView GroupSelection()
{
    // The flag says that a level is chosen, and it can be true while the list of names is still
    // empty.
    return GroupSelectionView{Form36->RadioGroup1->ItemIndex() >= 0, Form36->ChosenNames()};
}

} // namespace census
