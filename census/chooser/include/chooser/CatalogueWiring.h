// The search, theme and catalogue controls that the variable query and the
// indicator window share: gathered for their catalogue operations, and wired
// to the window's own handlers of the same names.
#pragma once

#include "chooser/CatalogueWindow.h"

#include <vcl/vcl.h>

namespace census {

// The catalogue controls both windows name alike: their list grids, group
// list, search box and buttons, gauge, hover panel, group heading, notes and
// level, key and year lists. The count, its captions and the window's other
// notes are set by each window.
template <class Form> CatalogueControls SharedCatalogueControls(Form* f)
{
    CatalogueControls c;
    c.form = f;
    c.records = f->StringGrid1;
    c.scratch = f->StringGrid2;
    c.all = f->StringGrid4;
    c.hits = f->StringGrid5;
    c.groups = f->StringGrid6;
    c.members = f->ListBox1;
    c.query = f->Edit1;
    c.search = f->Button4;
    c.refine = f->Button5;
    c.gauge = f->Gauge1;
    c.hover = f->Panel2;
    c.groupHeading = f->Label17;
    c.notes = f->Memo1;
    c.years = f->ComboBox1;
    c.levels = f->ComboBox2;
    c.keys = f->ComboBox3;
    return c;
}

template <class Form> void WireCatalogueControls(Form* f)
{
    f->Edit1->OnKeyPress = [f](vcl::TObject* s, char16_t& k) { f->Edit1KeyPress(s, k); };
    f->SeleaoporTema1->OnClick = [f](vcl::TObject* s) { f->SeleaoporTema1Click(s); };
    f->SeleaoporBasedeinformao1->OnClick = [f](vcl::TObject* s) { f->SeleaoporBasedeinformao1Click(s); };
    f->StringGrid6->OnDblClick = [f](vcl::TObject* s) { f->StringGrid6DblClick(s); };
    f->Panel2->OnDblClick = [f](vcl::TObject* s) { f->StringGrid6DblClick(s); };
    f->StringGrid6->OnMouseMove = [f](vcl::TObject* s, vcl::TShiftState sh, int x, int y) {
        f->StringGrid6MouseMove(s, sh, x, y);
    };
    // Scrolling the group list takes the hover panel away from its row.
    f->StringGrid6->OnTopLeftChanged = [f](vcl::TObject*) { f->Catalogue().HideHoverPanel(); };
    f->StringGrid4->OnClick = [f](vcl::TObject* s) { f->StringGrid4Click(s); };
    f->StringGrid5->OnClick = [f](vcl::TObject* s) { f->StringGrid5Click(s); };
    for (vcl::TStringGrid* g : {f->StringGrid4, f->StringGrid5}) {
        g->OnDblClick = [f](vcl::TObject* s) { f->SpeedButton4Click(s); };
        g->OnMouseMove = [f](vcl::TObject*, vcl::TShiftState, int, int) { f->Catalogue().HideHoverPanel(); };
    }
    f->ComboBox1->OnChange = [f](vcl::TObject* s) { f->ComboBox1Change(s); };
    f->ComboBox2->OnChange = [f](vcl::TObject* s) { f->ComboBox1Change(s); };
    for (vcl::TLabel* l : f->ThemeLabels) {
        l->OnClick = [f, l](vcl::TObject*) { f->ThemeLabelClick(l); };
        l->OnMouseMove = [f, l](vcl::TObject*, vcl::TShiftState, int, int) { f->ThemeLabelMouseMove(l); };
    }
}

} // namespace census
