/*
 * Builds and runs a small tool window where the user writes a name and a unit for each result of
 * the current indicator. The constructor lays out one row per result and wires the buttons; each
 * activation docks the window, empties the edits and unlocks just the rows whose result cell in
 * the indicator sheet has text. The current indicator comes from the shared IndicatorColumn. The
 * typed text lives in the edits alone, and closing with Button1 leaves it there until the next
 * activation.
 */
#include "indicators/legenda.h"

#include "common/FormSupport.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "indicators/IndicatorSheetSteps.h"

namespace census {

Tfleg* fleg = nullptr;

namespace {

constexpr int kRowTop = 34;
constexpr int kRowStep = 30;

} // namespace

Tfleg::Tfleg(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("fleg");
    SetCaption(QStringLiteral("Legenda do Indicador"));
    SetBorderStyle(vcl::bsToolWindow);
    SetClientSize(360, 238);
    Label2 = makeLabel(this, this, QStringLiteral("Label2"), QStringLiteral("Nome do Indicador"), 70, 10);
    Label3 = makeLabel(this, this, QStringLiteral("Label3"), QStringLiteral("Unidade de Medida "), 250, 10);
    // One name per result row, so kIndicatorResultCount must not exceed the five entries here.
    const char* const labelNames[] = {"Label1", "Label4", "Label5", "Label6", "Label7"};
    for (int r = 1; r <= kIndicatorResultCount; ++r) {
        const int top = kRowTop + (r - 1) * kRowStep;
        ResultLabels[size_t(r - 1)] = makeLabel(this, this, QString::fromLatin1(labelNames[r - 1]),
                                                QStringLiteral("Result%1").arg(r), 8, top + 3);
        // Row r owns two neighbouring edits, name then unit: r = 3 gives top 34 + 2 * 30 = 94, the
        // names Edit5 and Edit6, and indexes 4 and 5 of Edits.
        for (int side = 0; side < 2; ++side) {
            vcl::TEdit* e = makeEdit(this, this, QStringLiteral("Edit%1").arg(2 * r - 1 + side), true);
            e->SetBounds(side == 0 ? 70 : 250, top, side == 0 ? 172 : 100, 21);
            e->SetReadOnly(true);
            Edits[size_t(2 * r - 2 + side)] = e;
        }
    }
    const int buttonsTop = kRowTop + kIndicatorResultCount * kRowStep + 8;
    struct ButtonEntry {
        vcl::TButton* Tfleg::*button;
        const char* name;
        const char* caption;
        const char* hint;
        int left;
    };
    const ButtonEntry buttons[] = {{&Tfleg::Button1, "Button1", "Ok", "Confirma Legenda", 70},
                                   {&Tfleg::Button2, "Button2", "Cancela", "Limpa Legenda", 155},
                                   {&Tfleg::Button3, "Button3", "Ajuda", "Ajuda da Legenda", 240}};
    for (const ButtonEntry& b : buttons) {
        auto* button = new vcl::TButton(this);
        button->Name = QString::fromLatin1(b.name);
        button->SetParent(this);
        button->SetCaption(QString::fromLatin1(b.caption));
        button->SetHint(QString::fromLatin1(b.hint));
        button->ShowHint = true;
        button->SetBounds(b.left, buttonsTop, 75, 25);
        this->*b.button = button;
    }
    Button1->OnClick = [this](vcl::TObject* s) { Button1Click(s); };
    Button2->OnClick = [this](vcl::TObject* s) { Button2Click(s); };
    Button3->OnClick = [this](vcl::TObject* s) { Button3Click(s); };
    Button1->Default = true;
    Button2->Cancel = true;
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
}

void Tfleg::ClearEdits()
{
    for (vcl::TEdit* e : Edits) e->SetText(QString());
}

void Tfleg::SetEditsReadOnly(bool readOnly)
{
    for (vcl::TEdit* e : Edits) e->SetReadOnly(readOnly);
}

void Tfleg::FormActivate(vcl::TObject*)
{
    DockOnIndicatorSheetBottom(this);
    ClearEdits();
    for (int r = 1; r <= kIndicatorResultCount; ++r) {
        const QString text = IndicatorSheetResultText(ResultColumn(IndicatorColumn, r));
        if (r == 1) NoteFirstIndicatorResult(IndicatorColumn, text);
        // A result without text in its cell has nothing to describe, so both edits of its row stay
        // locked.
        NameEdit(r)->SetReadOnly(text.isEmpty());
        UnitEdit(r)->SetReadOnly(text.isEmpty());
    }
    if (Edits[0]->CanFocus()) Edits[0]->SetFocus();
}

void Tfleg::Button1Click(vcl::TObject*) { Close(); }

// Cancelling throws away the typed text before closing, whereas Button1Click closes with the edits
// untouched.
void Tfleg::Button2Click(vcl::TObject*)
{
    ClearEdits();
    Close();
}

void Tfleg::Button3Click(vcl::TObject*)
{
    vcl::Screen->SetCursor(vcl::crDefault);
    OpenHelpTopic(QStringLiteral("fleg"));
}

// The form must already exist, since the pointer starts null and is used here without a test.
void ShowIndicatorLegend() { fleg->Show(); }

} // namespace census
