// The table of control kinds: which mirror the front end gives a control.
// Rows are tried in order, so a kind stands before the kinds it derives
// from; rows that other folders add come first, the newest first.
#include "backend.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/buttons.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/grids.h"
#include "vcl/mplayer.h"
#include "vcl/qt/widgetmirror.h"

#include <deque>

namespace vcl::qt {

namespace {

struct Row {
    bool (*matches)(const TControl& control);
    const MirrorFactory* make;
};

template <class T> bool isA(const TControl& c) { return dynamic_cast<const T*>(&c) != nullptr; }

const Row kBuiltIn[] = {
    {isA<TForm>, &formMirror},
    {isA<TLabel>, &labelMirror},
    {isA<TPanel>, &panelMirror},
    {isA<TBevel>, &bevelMirror},
    {isA<TGroupBox>, &groupBoxMirror},
    {isA<TRadioGroup>, &radioGroupMirror},
    {isA<TEdit>, &editMirror},
    {isA<TMemo>, &memoMirror},
    {isA<TListBox>, &listBoxMirror},
    {isA<TComboBox>, &comboBoxMirror},
    {isA<TCheckBox>, &checkBoxMirror},
    {isA<TRadioButton>, &radioButtonMirror},
    {isA<TBitBtn>, &bitBtnMirror},
    {isA<TButton>, &buttonMirror},
    {isA<TSpeedButton>, &speedButtonMirror},
    {isA<TStringGrid>, &gridMirror},
    {isA<TImage>, &imageMirror},
    {isA<TGauge>, &gaugeMirror},
    {isA<TTabbedNotebook>, &notebookMirror},
    {isA<TMediaPlayer>, &mediaPlayerMirror},
};

struct AddedRow {
    ControlMatch matches;
    WidgetFactory make;
    WidgetRefresh refresh;
};

// Rows of other folders, added while their programs start.
std::deque<AddedRow>& addedRows()
{
    static std::deque<AddedRow> rows;
    return rows;
}

} // namespace

void addWidgetMirror(ControlMatch matches, WidgetFactory make, WidgetRefresh refresh)
{
    addedRows().push_front({std::move(matches), std::move(make), std::move(refresh)});
}

const MirrorFactory plainMirror = [](TControl& c, QWidget* parent) -> std::unique_ptr<ControlView> {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    auto m = std::make_unique<ControlMirror>(c, w);
    m->watchInput();
    return m;
};

} // namespace vcl::qt

namespace vcl::backend {

std::unique_ptr<ControlView> createView(TControl& control, QWidget* parent)
{
    for (const qt::AddedRow& row : qt::addedRows())
        if (row.matches(control)) {
            QWidget* w = row.make(control, parent);
            return w ? qt::makeWidgetMirror(control, w, row.refresh) : nullptr;
        }
    for (const qt::Row& row : qt::kBuiltIn)
        if (row.matches(control)) return (*row.make)(control, parent);
    return qt::plainMirror(control, parent);
}

} // namespace vcl::backend
