/*
 * Lets the user type class bounds one at a time and turns each accepted bound into the start of
 * the next class. Enter, or the focus leaving an edit, ends in confirm, which checks the text,
 * swaps the edit for its panel, fills the next lower bound and opens the next edit. FormActivate
 * clears the window, lays it out for the current ClassCount and confirms bound 1 to start that
 * chain. Two flags steer it: KeepRangeEntries saves the entries from the next activation, and
 * SkipNextRangeExit lets one exit pass unconfirmed.
 */
#include "panels/Unit18.h"

#include "shell/tabela.h"
#include "shell/Unit10.h"
#include "shell/Unit13.h"
#include "shell/Unit31.h"
#include "common/FormSupport.h"
#include "shell/StarterMap.h"
#include "shell/Unit58.h"
#include "shell/Unit60.h"
#include "shell/Unit7.h"
#include "shell/valor.h"
#include "panels/Unit14.h"
#include "common/Commands.h"

#include <win/text.h>

namespace census {

TForm18* Form18 = nullptr;

namespace {

// The window's rows: the left (lower bound) and right (upper bound) columns.
constexpr int kLeft = 30, kRight = 150, kFirstRow = 40, kRowStep = 28;

int rowTop(int row) { return kFirstRow + (row - 1) * kRowStep; }

// The CanFocus test skips hidden or disabled controls, which cannot take the focus.
void focus(vcl::TWinControl* c)
{
    if (c->CanFocus()) c->SetFocus();
}

// Message for a refused upper bound; the default branch serves bound 8.
const char* refusal(int n)
{
    switch (n) {
    case 2: return "Valor da primeira faixa incorreto";
    case 4: return "Valor da segunda faixa incorreto";
    case 6: return "Valor da terceira faixa incorreto";
    default: return "Valor da quarta faixa incorreto";
    }
}

} // namespace

// The cases are tried in order of length and comma position: "7" gives "7,00", "12," gives
// "12,00", "3,5" gives "3,50" and "1234" gives "1234,00". Further decimals are cut, not rounded:
// "1,239" gives "1,23". Empty text stays empty, so confirm can still tell a blank bound.
QString RangeTextCompletion(const QString& s)
{
    const int l = int(s.size());
    TextScanPos = std::uint16_t(l);
    // A position before the text holds no character (texts of one or two).
    auto at = [&s](int i) { return i >= 0 && i < s.size() ? s[i] : QChar(); };
    if (l == 0) return s;
    if (l == 1) return s + QStringLiteral(",00");
    if (s.endsWith(QLatin1Char(','))) return s + QStringLiteral("00");
    if (at(l - 2) == QLatin1Char(',')) return s + QStringLiteral("0");
    if (l < 5 && at(l - 3) != QLatin1Char(',')) return s + QStringLiteral(",00");
    const int comma = s.indexOf(QLatin1Char(','));
    return comma < 0 ? s : s.left(comma + 3);
}

TForm18::TForm18(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("Form18");
    SetCaption(QStringLiteral("Faixas"));
    SetBorderStyle(vcl::bsToolWindow);
    SetFormStyle(vcl::fsStayOnTop);
    SetClientSize(275, 217);
    vcl::TEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    vcl::TPanel** panels[] = {&Panel1, &Panel2, &Panel3, &Panel4, &Panel5,
                              &Panel6, &Panel7, &Panel8, &Panel9};
    for (int i = 0; i < 9; ++i) {
        const int n = i + 1;
        // Odd numbers go left and even ones right, two to a row: 1 and 2 in row 1, 3 and 4 in row
        // 2, 9 alone in row 5.
        const int row = (n + 1) / 2;
        const int left = n % 2 == 1 ? kLeft : kRight;
        *edits[i] = makeEdit(this, this, QStringLiteral("Edit%1").arg(n), true);
        (*edits[i])->SetBounds(left, rowTop(row), 90, 21);
        *panels[i] = makePanel(this, this, QStringLiteral("Panel%1").arg(n), left, rowTop(row), 90, 21);
        (*panels[i])->SetColor(0xFFFFFF);
        (*panels[i])->SetAlignment(vcl::taRightJustify);
        (*panels[i])->SetVisible(false);
        // These bounds are written by confirm from the bound before them, so they take no typing
        // and get no handlers below.
        if (n == 3 || n == 5 || n == 7 || n == 9) (*edits[i])->SetReadOnly(true);
    }
    for (int n : {1, 2, 4, 6, 8}) {
        Bound(n)->OnKeyPress = [this, n](vcl::TObject*, char16_t& k) { EditKeyPress(n, k); };
        Bound(n)->OnExit = [this, n](vcl::TObject*) { EditExit(n); };
        Shown(n)->OnClick = [this, n](vcl::TObject*) { PanelClick(n); };
    }
    // The array is indexed by row number, from 1, so slot 0 holds no label.
    RowLabel[0] = nullptr;
    for (int r = 1; r <= 5; ++r)
        RowLabel[r] = makeLabel(this, this, QStringLiteral("Label%1").arg(r), QStringLiteral("%1 - ").arg(r),
                                8, rowTop(r) + 3);
    Label6 =
        makeLabel(this, this, QStringLiteral("Label6"), QStringLiteral("Seleciona faixas novas :"), 8, 18);
    Label7 = makeLabel(this, this, QStringLiteral("Label7"), QStringLiteral("= ou >"), 100, rowTop(2) + 3);
    SpeedButton1 = makeSpeedButton(this, this, QStringLiteral("SpeedButton1"), 0, 0,
                                   QStringLiteral("Pinta Cartograma "));
    SpeedButton2 = makeSpeedButton(this, this, QStringLiteral("SpeedButton2"), 25, 0,
                                   QStringLiteral("Retorna à Tela Anterior"));
    SpeedButton1->OnClick = [this](vcl::TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](vcl::TObject* s) { SpeedButton2Click(s); };
    SpeedButton2->Cancel = true;
    Button1 = new vcl::TButton(this);
    Button1->Name = QStringLiteral("Button1");
    Button1->SetParent(this);
    Button1->SetBounds(0, 200, 1, 17);
    OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
    OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
    OnMouseMove = [this](vcl::TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
    OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
}

// `n` must be 1 to 9; it is not checked. The same holds for Shown.
vcl::TEdit* TForm18::Bound(int n) const
{
    vcl::TEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    return edits[n - 1];
}

vcl::TPanel* TForm18::Shown(int n) const
{
    vcl::TPanel* const panels[] = {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6, Panel7, Panel8, Panel9};
    return panels[n - 1];
}

// Enter confirms the bound without the focus having left it, and the key is then swallowed.
// Otherwise digits, backspace, one comma and one minus pass. The minus is not tied to the first
// place, so a text such as "5-3" can be typed and is refused later by confirm.
void TForm18::EditKeyPress(int n, char16_t& Key)
{
    if (Key == u'\r') {
        confirm(n, false);
        Key = 0;
        return;
    }
    const QString text = Bound(n)->Text();
    const bool digit = Key >= u'0' && Key <= u'9';
    bool pass = digit || Key == 8 || Key == u',' || Key == u'-';
    if ((Key == u',' || Key == u'-') && text.contains(QChar(Key))) pass = false;
    // With VariableDecimals at 1 the bounds are whole numbers; the value 0 is the one that stands
    // for two decimals.
    if (Key == u',' && VariableDecimals == 1) pass = false;
    if (!pass) Key = 0;
}

// The skip flag is used up by the exit it suppresses, so the following exit confirms again.
void TForm18::EditExit(int n)
{
    if (SkipNextRangeExit) {
        SkipNextRangeExit = false;
        return;
    }
    confirm(n, true);
}

// The panel lies over the edit, so it must go first, and the edit must be visible before it can
// take the focus.
void TForm18::reopen(int n)
{
    Shown(n)->SetVisible(false);
    Bound(n)->SetVisible(true);
    focus(Bound(n));
}

void TForm18::PanelClick(int n)
{
    // With several classes a confirmed first bound stays as it is; it can be reopened when there
    // is a single class.
    if (n == 1 && ClassCount != 1) return;
    reopen(n);
}

// Checks bound `n` and moves on to the next one. `leaving` is true when the focus is already going
// elsewhere and false after Enter. A blank bound takes the focus back without a message; a wrong
// one also gets a message and stays open.
void TForm18::confirm(int n, bool leaving)
{
    // Focus moves inside a confirmation would confirm again on the way.
    static bool busy = false;
    if (busy) return;
    // The destructor clears the flag on every return below; a flag left set would block all later
    // confirmations.
    struct Guard {
        Guard() { busy = true; }
        ~Guard() { busy = false; }
    } guard;

    vcl::TEdit* edit = Bound(n);
    if (n == 2) FirstRangeRefused = 0;
    if (edit->Text().isEmpty()) {
        focus(edit);
        return;
    }
    const QString text = VariableDecimals == 0 ? RangeTextCompletion(edit->Text()) : edit->Text();
    double value = 0;
    if (!win::TryStrToFloat(text, value)) {
        // Not a number ("-", "5-3"): said once, and the bound stays open.
        vcl::ShowMessage(n == 1 ? QStringLiteral("valor de faixa incorreto ou em branco")
                                : QString::fromUtf8(refusal(n)));
        // The next FormActivate would otherwise empty the bounds already typed.
        KeepRangeEntries = true;
        if (n == 2) FirstRangeRefused = 1;
        focus(edit);
        return;
    }
    edit->SetText(text);
    Shown(n)->SetCaption(text);
    Shown(n)->SetVisible(true);
    edit->SetVisible(false);
    // Bound 1 has no lower bound to be compared with. For a single value its text becomes bound 2
    // as well, so both ends are equal; otherwise the focus goes on to Edit2 when that is empty, or
    // when bound 1 is left with several classes.
    if (n == 1) {
        if (SingleValueMode == 1) {
            Edit2->SetText(text);
            Panel2->SetCaption(text);
        } else if (Edit2->Text().isEmpty() || (leaving && ClassCount != 1)) {
            focus(Edit2);
        }
        return;
    }
    double lower = 0;
    win::TryStrToFloat(Bound(n - 1)->Text(), lower);
    const bool single = n == 2 && SingleValueMode == 1;
    // A range must rise strictly: 10 to 10 is refused. In single-value mode the test for bound 2
    // turns round and the two bounds must be equal.
    if (single ? value != lower : !(value > lower)) {
        vcl::ShowMessage(single ? QStringLiteral("Valores diferentes") : QString::fromUtf8(refusal(n)));
        KeepRangeEntries = true;
        if (n == 2) FirstRangeRefused = 1;
        // The panel was already shown above, before the comparison, so the swap is undone here to
        // let the user correct the text.
        Shown(n)->SetVisible(false);
        edit->SetVisible(true);
        focus(edit);
        return;
    }
    // A single class has no next range, so no lower bound is computed.
    if (n == 2 && ClassCount == 1) {
        if (leaving) focus(Button1);
        return;
    }
    // The next class starts one step higher, so that neighbouring ranges do not overlap: 10,50 is
    // followed by 10,51 with two decimals, and 10 by 11 with whole numbers.
    const QString next = win::FloatToStr(value + (VariableDecimals == 0 ? 0.01 : 1.0));
    Bound(n + 1)->SetText(next);
    Shown(n + 1)->SetCaption(next);
    Bound(n + 1)->SetVisible(false);
    Shown(n + 1)->SetVisible(true);
    const int following = n + 2;
    // The class after bound n is n/2 + 1, and its upper bound is opened only if it is not the last
    // class, which is open-ended. With 3 classes, bound 2 opens Edit4 (3 > 2), but bound 4 opens
    // nothing (3 > 3 fails). An upper bound already filled is left alone.
    if (following <= 8 && ClassCount > n / 2 + 1 && Bound(following)->Text().isEmpty()) {
        Bound(following)->SetVisible(true);
        focus(Bound(following));
    }
}

void TForm18::FormCreate(vcl::TObject*)
{
    KeepRangeEntries = false;
    SkipNextRangeExit = false;
    FirstRangeRefused = 0;
    PlaceUnderVariableWindow(this);
}

// Runs on each activation, not just the first, so it starts the entry over unless KeepRangeEntries
// asks for the typed bounds to stay. That flag holds for one activation.
void TForm18::FormActivate(vcl::TObject*)
{
    for (vcl::TForm* f : std::initializer_list<vcl::TForm*>{Form4, Form8, Form13, Form31})
        if (f->Visible()) f->Close();
    if (LegendRebuildPending == 1) LegendRebuildPending = 0;
    if (KeepRangeEntries) {
        KeepRangeEntries = false;
        return;
    }
    for (int n = 1; n <= 9; ++n) {
        Shown(n)->SetVisible(false);
        Shown(n)->SetCaption(QString());
        // Edit1 is left out: its text survives, except in the case tested after the loop, and is
        // confirmed again at the end.
        if (n >= 2) {
            Bound(n)->SetVisible(false);
            Bound(n)->SetText(QString());
        }
    }
    for (int r = 2; r <= 5; ++r) RowLabel[r]->SetVisible(false);
    Label7->SetVisible(false);
    if (ClassCount == 1 && UserRangesOn == 1) Edit1->SetText(QString());
    // Layout: the lower bound of the last class on the right after "= ou >".
    const int cc = std::clamp(ClassCount, 1, 5);
    Edit1->SetVisible(true);
    Edit2->SetVisible(true);
    // Only the bounds the class count needs are shown, and they are placed anew because the last
    // lower bound changes column. With 3 classes, Edit3 is on the left of row 2, Edit4 on its
    // right and Edit5 on the right of row 3; with 5 classes Edit5 is back on the left.
    for (int n = 3; n <= 2 * cc - 1; ++n) {
        const int row = (n + 1) / 2;
        const bool lastLower = n == 2 * cc - 1;
        const int left = n % 2 == 0 || lastLower ? kRight : kLeft;
        Bound(n)->SetBounds(left, rowTop(row), 90, 21);
        Shown(n)->SetBounds(left, rowTop(row), 90, 21);
        Bound(n)->SetVisible(true);
    }
    for (int r = 1; r <= cc; ++r) RowLabel[r]->SetVisible(true);
    if (cc > 1) {
        Label7->SetTop(rowTop(cc) + 3);
        Label7->SetVisible(true);
    }
    // Bound 2 stays hidden here, since confirm copies bound 1 into it.
    if (SingleValueMode == 1) {
        Edit2->SetVisible(false);
        Panel2->SetVisible(false);
        Label6->SetCaption(QStringLiteral("Valor único"));
    } else {
        Label6->SetCaption(QStringLiteral("Seleciona faixas novas :"));
    }
    vcl::Application->ProcessMessages();
    SetActiveControl(Edit1);
    // Called directly to start the chain: a text kept in Edit1 is confirmed and the focus moves to
    // Edit2, while a blank Edit1 keeps the focus.
    Edit1Exit(Edit1);
}

void TForm18::FormClose(vcl::TObject*, vcl::TCloseAction&)
{
    if (UserRangesOn == 0) RangesWindowClosed = 1;
}

void TForm18::SpeedButton1Click(vcl::TObject* Sender)
{
    // Both flags are set before the command, so they already hold while it paints.
    UserRangesPainted = 1;
    LegendRebuildPending = 1;
    Commands().thematic.paintChosenVariable(Sender);
}

void TForm18::SpeedButton2Click(vcl::TObject*) { Close(); }

// Tests for blanks only; the order of the bounds is left to confirm. With 3 classes it reads
// Edit1, Edit2, Panel3, Edit4 and Panel5: the last class has no upper bound.
bool CheckUserRanges()
{
    if (UserRangesOn != 1) return true;
    TForm18* f = Form18;
    const int cc = std::clamp(ClassCount, 1, 5);
    std::vector<QString> texts;
    texts.push_back(cc == 5 ? f->Panel1->Caption() : f->Edit1->Text());
    texts.push_back(f->Edit2->Text());
    for (int k = 2; k <= cc; ++k) {
        texts.push_back(f->Shown(2 * k - 1)->Caption());
        if (k < cc) texts.push_back(f->Bound(2 * k)->Text());
    }
    bool filled = true;
    for (const QString& t : texts) filled = filled && !t.isEmpty();
    if (filled) return true;
    vcl::ShowMessage(cc == 1 ? QStringLiteral("Valor da primeira faixa incorreto")
                             : QStringLiteral("valor de faixa incorreto ou em branco"));
    if (!f->Visible()) f->Show();
    KeepRangeEntries = true;
    // The bounds a user can fill, in typing order: 1, 2 and 4 for 3 classes, up to 8 for 5. The
    // first empty one is opened.
    std::vector<int> typed = {1, 2};
    for (int k = 3; k <= cc; ++k) typed.push_back(2 * (k - 1));
    for (int n : typed)
        if (f->Bound(n)->Text().isEmpty()) {
            f->Shown(n)->SetVisible(false);
            f->Bound(n)->SetVisible(true);
            // The program moves the focus here: the bound being left is not
            // confirmed on the way.
            SkipNextRangeExit = true;
            focus(f->Bound(n));
            // Cleared at once, in case the focus change caused no exit; left set, it would swallow
            // the next real one.
            SkipNextRangeExit = false;
            break;
        }
    vcl::Screen->SetCursor(vcl::crDefault);
    return false;
}

void TForm18::FormMouseMove(vcl::TObject*, vcl::TShiftState, int, int) { HoverReset(); }

bool RangesWindowShown() { return Form18->Visible(); }

void CloseRangesWindow()
{
    if (Form18->Visible()) Form18->Close();
}

QStringList FirstUserRange() { return QStringList{Form18->Edit1->Text(), Form18->Edit2->Text()}; }

void ResetRangesWindow()
{
    for (vcl::TEdit* e : {Form18->Edit1, Form18->Edit2, Form18->Edit4, Form18->Edit6, Form18->Edit8})
        e->SetReadOnly(true);
    // Hide does not run FormClose, so RangesWindowClosed is not touched here.
    if (Form18->Visible()) Form18->Hide();
}

} // namespace census
