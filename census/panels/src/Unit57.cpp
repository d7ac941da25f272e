/*
 * Shows five result texts and a caption in one small tool window, and decides which activation of
 * a sheet puts that window away. ShowColumnStatistics fills Form57, shows it and then raises
 * SpareSheetActivation. The next sheet activation uses the flag up and leaves the window open, and
 * the one after it hides the window. Form57 must have been created before the free functions here
 * are called.
 */
#include "panels/Unit57.h"

#include "common/FormSupport.h"
#include "panels/Unit14.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"

namespace census {

TForm57* Form57 = nullptr;

TForm57::TForm57(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form57");
    SetCaption(QStringLiteral("     "));
    SetBorderStyle(vcl::bsToolWindow);
    // Esc closes it, as its close box does.
    CloseOnEscape = true;
    SetClientSize(286, 237);
    const char* const captions[] = {"Mínimo", "Máximo", "Média", "Desvio Padrão", "Variancia"};
    BuildStatisticsWindow(this, captions, 286);
    // Made active on screen, also after the program's own showing.
    OnScreenActivate = [this](vcl::TObject*) { SpareSheetActivation = false; };
}

void TForm57::FormCreate(vcl::TObject*) { CentreOnScreen(this); }

void TForm57::FormActivate(vcl::TObject*)
{
    SpareSheetActivation = false;
    Button1->SetFocus();
}

void TForm57::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int)
{
    Form58->Hide();
    Form60->Hide();
}

void ShowColumnStatistics(const QStringList& results, const QString& caption)
{
    vcl::TPanel* const panels[] = {Form57->Panel1, Form57->Panel2, Form57->Panel3, Form57->Panel4,
                                   Form57->Panel5};
    // QStringList::value gives an empty string past the end, so a list of three results leaves the
    // last two panels blank.
    for (int k = 0; k < 5; ++k) panels[k]->SetCaption(results.value(k));
    Form57->Memo1->Lines()->Clear();
    Form57->Memo1->Lines()->Add(caption);
    Form57->Show();
    // After the showing's own activation.
    Form57->SpareSheetActivation = true;
}

void HideColumnStatistics()
{
    // Cleared even when the window is already hidden, so no spared activation is left over.
    Form57->SpareSheetActivation = false;
    if (Form57->Visible()) Form57->Hide();
}

void HideColumnStatisticsOnSheetActivation()
{
    if (Form57->SpareSheetActivation) {
        Form57->SpareSheetActivation = false;
        return;
    }
    HideColumnStatistics();
}

} // namespace census
