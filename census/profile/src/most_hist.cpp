/*
 * Holds lines of text in a read-only memo and offers to print or save them. The strip's history
 * button and ShowLayerRecord both fill Memo1 and set Strip before Show, and activation then places
 * the window and moves the caret to the start. Printing and saving take whatever lines the memo
 * holds at that moment, so they serve both uses alike.
 */
#include "profile/most_hist.h"

#include "common/FormSupport.h"
#include "common/TextOutput.h"
#include "shell/ToolbarTable.h"

namespace census {

TForm41* Form41 = nullptr;

namespace {

// The memo ends at 24 + 188 = 212, which leaves 4 pixels above the buttons.
constexpr int kButtonTop = 216;

} // namespace

TForm41::TForm41(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form41");
    SetBorderStyle(vcl::bsToolWindow);
    SetCaption(QStringLiteral("Camada"));
    SetClientSize(300, 246);
    Label1 =
        makeLabel(this, this, QStringLiteral("Label1"), QStringLiteral("Informações sobre camada"), 8, 6);
    // Never shown; it stores the key that the history button puts in and the print title reads.
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QString(), 8, 6);
    Label2->SetVisible(false);
    Memo1 = new vcl::TMemo(this);
    Memo1->Name = QStringLiteral("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 24, 284, 188);
    Memo1->SetReadOnly(true);
    Memo1->SetScrollBars(vcl::ssVertical);
    SpeedButton2 = PictureButton(this, QStringLiteral("SpeedButton2"),
                                 QStringLiteral("Retorna à Tela Anterior"), "go-previous", 8, kButtonTop);
    SpeedButton9 = PictureButton(this, QStringLiteral("SpeedButton9"), QStringLiteral("Imprime Cartograma"),
                                 "document-print", 40, kButtonTop);
    SpeedButton10 = PictureButton(this, QStringLiteral("SpeedButton10"), QStringLiteral("Grava Cartograma"),
                                  "document-save", 72, kButtonTop);
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton2->Cancel = true;
    SpeedButton9->OnClick = [this](vcl::TObject* s) { SpeedButton9Click(s); };
    SpeedButton10->OnClick = [this](vcl::TObject* s) { SpeedButton10Click(s); };
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
    PrintDialog1 = new vcl::TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void TForm41::FormCreate(vcl::TObject*) {}

void TForm41::FormActivate(vcl::TObject*)
{
    // With the strip at top 50 and 45 high, the record starts at 95. Without a strip it stays
    // where it is.
    if (Strip) {
        SetLeft(Strip->Left());
        SetTop(Strip->Top() + Strip->Height());
    }
    // SetFocus on a control that cannot take the focus raises an exception in the VCL, hence the
    // test.
    if (Memo1->CanFocus()) Memo1->SetFocus();
    Memo1->SetSelStart(0);
}

void TForm41::SpeedButton2Click(vcl::TObject*) { Close(); }

void TForm41::SpeedButton9Click(vcl::TObject*)
{
    // Key 123 gives the title "Histórico 123".
    PrintTextLines(PrintDialog1, QStringLiteral("Histórico ") + Label2->Caption(),
                   Memo1->Lines()->toStringList());
}

void TForm41::SpeedButton10Click(vcl::TObject*) { SaveTextLines(SaveDialog1, Memo1->Lines()); }

} // namespace census
