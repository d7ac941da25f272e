/*
 * Gives other layers plain functions in place of the form class: each one passes its call to the
 * single window `rea` or reads one of its controls. No state is kept here, so the answers are
 * whatever those controls hold at that moment. The form must exist before any of these functions
 * is called.
 */
#include "variables/VariableWindow.h"

#include "common/ThematicState.h"
#include "variables/procura.h"

namespace census {

vcl::TRect VariableWindowBounds()
{
    return vcl::Bounds(rea->Left(), rea->Top(), rea->Width(), rea->Height());
}

void ShowVariableWindow() { rea->Show(); }

void ShowVariableList(vcl::TObject* sender)
{
    // Shown first, so the window is already up when its list is read again.
    rea->Show();
    rea->SpeedButton2Click(sender);
}

// Does nothing while no base table is set, since the click handler returns at once then.
void ReloadVariableList(vcl::TObject* sender) { rea->SpeedButton2Click(sender); }

void HideVariableWindow()
{
    if (rea->Visible()) rea->Hide();
}

void ReturnToDataChooser(vcl::TObject* sender) { rea->SpeedButton1Click(sender); }

void ChooseAndPaintVariable(vcl::TObject* sender)
{
    rea->Show();
    rea->SpeedButton4Click(sender);
}

void SetVariableTableTitle(const QString& title) { rea->Label4->SetCaption(title); }

void SetVariableUnitLists(const QList<QByteArray>& dictionary) { rea->SetUnitLists(dictionary); }

// Replaces the contents of the same two list boxes that SetVariableUnitLists fills. The last
// caller decides what VariableUnitTexts and VariableDataFlags return.
void SetVariableCatalogueLists(const QStringList& tables, const QStringList& flags)
{
    rea->ListBox1->Items()->setStringList(tables);
    rea->ListBox2->Items()->setStringList(flags);
}

QStringList VariableUnitTexts() { return rea->ListBox1->Items()->toStringList(); }

QStringList VariableDataFlags() { return rea->ListBox2->Items()->toStringList(); }

int ChosenListRow(int variableSource)
{
    return (variableSource == 1 ? rea->StringGrid5 : rea->StringGrid4)->Row();
}

void RestoreHintGridRow()
{
    // Hovering moves the selected row, and this undoes it. The hidden list keeps its own row.
    for (vcl::TStringGrid* g : {rea->StringGrid5, rea->StringGrid4})
        if (g->Visible()) g->SetRow(HintGridRow);
}

QString VariableUnit() { return rea->Edit3->Text(); }

void SetVariableUnit(const QString& text) { rea->Edit3->SetText(text); }

f1book::TF1Book* ValueSheet() { return rea->F1Book1; }

QStringList PaintedCategoryLines() { return rea->ListBox3->Items()->toStringList(); }

} // namespace census
