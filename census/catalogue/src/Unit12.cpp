/*
 * Builds a form that keeps its grids, workbook and list invisible, as holders for other code to
 * use. The click handler and the name loader do nothing.
 */
#include "catalogue/Unit12.h"

namespace census {

Tform12* form12 = nullptr;

namespace {

constexpr int kSelectionRows = 12000;

// The form is both owner and parent, so it frees the grid; callers must not delete it.
vcl::TStringGrid* hiddenGrid(Tform12* form, const QString& name)
{
    auto* g = new vcl::TStringGrid(form);
    g->Name = name;
    g->SetParent(form);
    g->SetVisible(false);
    g->SetColCount(2);
    g->SetRowCount(kSelectionRows);
    return g;
}

} // namespace

Tform12::Tform12(vcl::TComponent* AOwner) : vcl::TForm(AOwner)
{
    Name = QStringLiteral("form12");
    StringGrid7 = hiddenGrid(this, QStringLiteral("StringGrid7"));
    StringGrid1 = hiddenGrid(this, QStringLiteral("StringGrid1"));
    F1Book1 = new f1book::TF1Book(this);
    F1Book1->Name = QStringLiteral("F1Book1");
    F1Book1->SetParent(this);
    F1Book1->SetVisible(false);
    ListBox1 = new vcl::TListBox(this);
    ListBox1->Name = QStringLiteral("ListBox1");
    ListBox1->SetParent(this);
    ListBox1->SetVisible(false);
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->Name = QStringLiteral("SaveDialog1");
}

void Tform12::SpeedButton1Click(vcl::TObject*) {}
void Tform12::LoadNameList() {}

} // namespace census
