/*
 * Lets the user pick a census sector from a list, shows its written description and offers to
 * print or save it. Each activation clears the text, disables both output buttons and reloads the
 * list; typing a code moves the list to a matching row. A double click looks the chosen code up in
 * the description table and fills the memo. Printing and saving take their lines from that memo,
 * so only a successful lookup enables them. Database errors while loading or looking up are caught
 * and reported, and the form stays open.
 */
#include "maptools/SectorDescription.h"

#include "common/DataFolderGuard.h"
#include "common/FormSupport.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/SectorRules.h"
#include "common/SharedState.h"
#include "common/TextOutput.h"
#include "shell/ToolbarTable.h"
#include "shell/Unit9.h"

#include <bde/dataset.h>

namespace census {

namespace {

constexpr int kDesignRows = 7000;
constexpr int kListColumnWidth = 300;
// Limits only the caption; the lookup uses the whole trimmed code.
constexpr int kShownCodeLength = 150;

// The form is both owner and parent, so it frees the button and callers must not delete it.
vcl::TButton* hiddenButton(vcl::TForm* form, const QString& name, const QString& caption)
{
    auto* b = new vcl::TButton(form);
    b->Name = name;
    b->SetParent(form);
    b->SetCaption(caption);
    b->SetVisible(false);
    return b;
}

// The fields of the current record after the code, by position.
SectorDescription readDescription(const bde::TTable& table)
{
    // Reads from the table's current record, so it must be called after a successful FindKey and
    // before Close. A table with fewer fields gives empty strings for the missing ones.
    auto field = [&table](int i) { return i < table.FieldCount() ? table.Fields[i].AsString() : QString(); };
    return {field(1), field(2), field(3), field(4)};
}

} // namespace

// Builds every control in code and connects the handlers. The form owns the controls, so no
// destructor code is needed for them.
SectorDescriptionForm::SectorDescriptionForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    SetBorderStyle(vcl::bsSizeToolWin);
    SetCaption(QStringLiteral("Descrição de setor"));
    SetClientSize(744, 400);
    Label7 = makeLabel(this, this, QStringLiteral("Label7"),
                       QStringLiteral("  Digite o código do ítem geográfico"), 8, 8);
    Edit1 = makeEdit(this, this, QStringLiteral("Edit1"), true);
    Edit1->SetBounds(8, 26, 320, 21);
    Edit1->OnChange = [this](vcl::TObject* s) { Edit1Change(s); };
    StringGrid1 = new vcl::TStringGrid(this);
    StringGrid1->Name = QStringLiteral("StringGrid1");
    StringGrid1->SetParent(this);
    StringGrid1->SetBounds(8, 52, 320, 300);
    // With no fixed column or row, the list has no heading and row 0 is already an item.
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetFixedRows(0);
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(kDesignRows);
    StringGrid1->SetColWidths(0, kListColumnWidth);
    // A width of -1 hides the second column while its cells can still be read and written.
    StringGrid1->SetColWidths(1, -1);
    StringGrid1->SetDefaultRowHeight(18);
    // Row selection is added to the existing options; assigning it alone would switch the others
    // off.
    StringGrid1->SetOptions(StringGrid1->Options() | vcl::goRowSelect);
    StringGrid1->OnDblClick = [this](vcl::TObject* s) { StringGrid1DblClick(s); };

    Label1 = makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Descrição do Setor :"), 340, 8);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QString(), 450, 8);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(340, 26, 396, 326);
    Memo1->SetReadOnly(true);
    Memo1->SetScrollBars(vcl::ssVertical);

    SpeedButton9 = PictureButton(this, QStringLiteral("SpeedButton9"), QStringLiteral("Imprime Cartograma"),
                                 "document-print", 340, 362);
    SpeedButton9->OnClick = [this](vcl::TObject* s) { SpeedButton9Click(s); };
    SpeedButton10 = PictureButton(this, QStringLiteral("SpeedButton10"), QStringLiteral("Grava Cartograma"),
                                  "document-save", 372, 362);
    SpeedButton10->OnClick = [this](vcl::TObject* s) { SpeedButton10Click(s); };
    SpeedButton2 = PictureButton(this, QStringLiteral("SpeedButton2"),
                                 QStringLiteral("Retorna à Tela Anterior"), "go-previous", 404, 362);
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton2->Cancel = true;
    SpeedButton9->SetEnabled(false);
    SpeedButton10->SetEnabled(false);

    Button8 = hiddenButton(this, QStringLiteral("Button8"), QStringLiteral("OK"));
    // Shares the list's double-click handler, so both start the same lookup.
    Button8->OnClick = [this](vcl::TObject* s) { StringGrid1DblClick(s); };
    Button9 = hiddenButton(this, QStringLiteral("Button9"), QStringLiteral("Cancela"));
    Button1 = hiddenButton(this, QStringLiteral("Button1"), QString());
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    PrintDialog1 = new vcl::TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

// A database error is reported here and goes no further, so FormActivate still reaches its last
// step.
void SectorDescriptionForm::LoadNameList()
{
    try {
        FillItemNameList(StringGrid1, listUsesPrefix());
    } catch (const bde::EDatabaseError& e) {
        ShowCommandFailure(e);
    }
}

// Runs on each activation, not only the first. The memo and the buttons are reset together,
// because output must not stay enabled for text that is gone.
void SectorDescriptionForm::FormActivate(vcl::TObject*)
{
    CentreOnScreen(this);
    Memo1->Clear();
    SpeedButton9->SetEnabled(false);
    SpeedButton10->SetEnabled(false);
    LoadNameList();
    activated();
}

void SectorDescriptionForm::Edit1Change(vcl::TObject*)
{
    SelectNameRowStartingWith(StringGrid1, Edit1->Text());
}

// Looks up the chosen sector and shows its description. A database error ends the handler before
// the memo is touched; a code that is not found clears the memo and shows a message.
void SectorDescriptionForm::StringGrid1DblClick(vcl::TObject* Sender)
{
    const QString code = chosenCode().trimmed();
    Label2->SetCaption(code.left(kShownCodeLength));
    // The state's table follows from the sector's own code.
    Table2->Close();
    // The database, table and index can only be changed while the table is closed, which is why
    // Close comes first.
    Table2->setDatabaseName(AppDir);
    Table2->setTableName(DescriptionTableName(GeoFileName, code, yMarks2010()));
    // FindKey searches on the active index, so this one must be set before the table is opened.
    Table2->setIndexName(QStringLiteral("cod"));
    bool found = false;
    SectorDescription description;
    try {
        Table2->Open();
        found = Table2->FindKey(code);
        // The fields are copied out while the record is still current, so the table can be closed
        // before the text is built.
        if (found) description = readDescription(*Table2);
        Table2->Close();
    } catch (const bde::EDatabaseError& e) {
        // Closes the table on the error path too, leaving it ready for the next choice.
        Table2->Close();
        ShowCommandFailure(e);
        return;
    }
    Memo1->Clear();
    if (!found) {
        vcl::ShowMessage(QStringLiteral("Setor não encontrado na tabela de descrições"));
        return;
    }
    for (const QString& line : SectorDescriptionLines(code, description)) Memo1->Lines()->Add(line);
    // Adding lines can leave the memo at its end; this moves the caret back so that reading starts
    // at the first line.
    Button1Click(Sender);
    SpeedButton9->SetEnabled(true);
    SpeedButton10->SetEnabled(true);
    vcl::Screen->SetCursor(vcl::crDefault);
}

void SectorDescriptionForm::Button1Click(vcl::TObject*) { Memo1->SetSelStart(0); }

void SectorDescriptionForm::SpeedButton9Click(vcl::TObject*)
{
    // The heading uses the caption, so a code longer than 150 characters is printed shortened.
    PrintTextLines(PrintDialog1,
                   QStringLiteral("Descrição do Setor :") + QStringLiteral(" ") + Label2->Caption(),
                   Memo1->Lines()->toStringList());
}

void SectorDescriptionForm::SpeedButton10Click(vcl::TObject*) { SaveTextLines(SaveDialog1, Memo1->Lines()); }

void SectorDescriptionForm::SpeedButton2Click(vcl::TObject*) { Close(); }

} // namespace census
