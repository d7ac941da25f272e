// The save menu of the map (PopupMenu6, also under the main menu's "Grava
// mapa"), the dialogs of the output commands and their buttons.
#include "common/FormSupport.h"
#include "output/MapOutput.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit6.h"
#include "shell/Unit7.h"
#include "shell/ToolbarTools.h"

namespace census {

namespace {

constexpr int kArrowCursor = 0;

struct SaveItem {
    const char* name;
    const char* caption;
    void (*handler)(TForm1& form, vcl::TObject* Sender);
};
// The order matters: BuildMapOutputCommands takes entries 0 and 1 by index and stores them in the
// matching Form1 fields. A further entry needs its own addItem call there.
const SaveItem kSaveItems[] = {
    {"ArquivoImagemJPEG1", "Arquivo Imagem(JPEG)", ArquivoImagemJPEG1Click},
    {"ArquivoVetorialWMF1", "Arquivo Vetorial(WMF)", ArquivoVetorialWMF1Click},
};

vcl::TMenuItem* addItem(vcl::TMenuItem* parent, const QString& name, const SaveItem& item)
{
    auto* i = new vcl::TMenuItem(Form1);
    i->Name = name;
    i->SetCaption(QString::fromUtf8(item.caption));
    // The function pointer is copied so that the click handler does not hold a reference to item,
    // while Form1 is looked up at the time of the click.
    const auto handler = item.handler;
    i->OnClick = [handler](vcl::TObject* s) { handler(*Form1, s); };
    parent->Add(i);
    return i;
}

} // namespace

void BuildMapOutputCommands()
{
    // PopupMenu6 doubles as the sign that everything here is built, so a repeated call does not
    // create the dialogs and menu again.
    if (Form1->PopupMenu6) return;
    Form1->PrintDialog1 = new vcl::TPrintDialog(Form1);
    Form1->PrintDialog1->Name = QStringLiteral("PrintDialog1");
    Form1->PrintDialog1->Options = vcl::poPrintToFile;
    Form1->SaveDialog1 = new vcl::TSaveDialog(Form1);
    Form1->SaveDialog1->Name = QStringLiteral("SaveDialog1");
    auto* popup = new vcl::TPopupMenu(Form1);
    popup->Name = QStringLiteral("PopupMenu6");
    Form1->PopupMenu6 = popup;
    Form1->ArquivoImagemJPEG1 =
        addItem(popup->Items(), QString::fromLatin1(kSaveItems[0].name), kSaveItems[0]);
    Form1->ArquivoVetorialWMF1 =
        addItem(popup->Items(), QString::fromLatin1(kSaveItems[1].name), kSaveItems[1]);
}

void SpeedButton10Click(TForm1& form, vcl::TObject*)
{
    if (ContextHelp(QStringLiteral("grava"))) return;
    ProfileWindowSweep();
    SetMapCursors(kArrowCursor);
    vcl::TSpeedButton* b = toolbarButton(ToolbarButton::SaveMap);
    // Needs BuildMapOutputCommands to have run. A button at left 100, top 2 and 25 high opens the
    // menu at 104, 111.
    form.PopupMenu6->Popup(b->Left() + 4, b->Top() + 4 * b->Height() + 9);
}

} // namespace census
