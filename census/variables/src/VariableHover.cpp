// The variable window's hover handlers: the row under the pointer selected
// and shown whole in the hint strip Form58 when it is wider than the list,
// and the hint line cleared.
#include "common/Commands.h"
#include "common/HoverRules.h"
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
#include "variables/procura.h"

namespace census {

namespace {

constexpr int kRowHeight = 15;
// Rows that get a strip: the first seven visible ones.
constexpr int kStripZoneHeight = 105;

} // namespace

// Works from the Hover fields that listHover has just set. It selects the row under the pointer
// and hands its text to Form58, placed from the window's position, the list's position and the
// visible row.
void Trea::listStrip(vcl::TStringGrid* list, bool hits)
{
    // Rows count from 0, so with 4 hits the rows 0 to 3 are real and row 4 already hides the
    // strip. This also covers the blank row kept when there are no hits.
    if (hits && HoverListRow >= Edit5->Text().toInt()) {
        Form58->Hide();
        return;
    }
    // Y from 1 to 104 passes, which is visible rows 0 to 6; elsewhere the selection and the strip
    // stay as they were.
    if (!(HoverY > 0 && HoverY < kStripZoneHeight)) return;
    list->SetRow(HoverListRow);
    const QString text = list->Cell(0, HoverListRow).left(199);
    Form58->ShowText(text, Left() + list->Left() + 5, Top() + list->Top() + HoverVisibleRow * 16 + 22,
                     StripWidth(text), list->Width());
}

// Common handler of both lists. The fields must be set before the SpeedButton calls, which pass no
// position on to listStrip.
void Trea::listHover(vcl::TStringGrid* list, bool hits, int y)
{
    // While the ranges window is open the pointer changes neither the selection nor the strip.
    if (Commands().panels.rangesWindowShown()) {
        Form60->Hide();
        return;
    }
    Form7->Panel3->SetCaption(QString());
    HoverY = y;
    HoverVisibleRow = y / kRowHeight;
    // With Y at 50 the visible row is 50 / 15 = 3; if the list is scrolled to row 20, the list row
    // is 23.
    HoverListRow = list->TopRow() + HoverVisibleRow;
    if (!hits) {
        Form1->Label11->SetVisible(false);
        Form1->Edit4->SetText(QString::number(y));
        Form1->Edit5->SetText(QString::number(HoverVisibleRow));
        SpeedButton8Click(list);
    } else {
        SpeedButton7Click(list);
    }
    Form60->Hide();
}

void Trea::SpeedButton8Click(vcl::TObject*) { listStrip(StringGrid4, false); }
void Trea::SpeedButton7Click(vcl::TObject*) { listStrip(StringGrid5, true); }

void Trea::StringGrid4MouseMove(vcl::TObject*, vcl::TShiftState, int, int Y)
{
    listHover(StringGrid4, false, Y);
}
void Trea::StringGrid5MouseMove(vcl::TObject*, vcl::TShiftState, int, int Y)
{
    listHover(StringGrid5, true, Y);
}

void Trea::StringGrid4TopLeftChanged(vcl::TObject*) { Form58->Hide(); }
void Trea::StringGrid5TopLeftChanged(vcl::TObject*) { Form58->Hide(); }

// Empties the same read-outs that listHover fills, so no position from a list remains once the
// pointer has left it.
void Trea::ClearHintLine(vcl::TObject*, vcl::TShiftState, int, int)
{
    Form7->Panel3->SetCaption(QString());
    Form1->Edit4->SetText(QString());
    Form1->Edit5->SetText(QString());
    Form1->Label11->SetVisible(false);
}

} // namespace census
