// The list box's mirror: a QListWidget whose rows are ItemHeight high, so
// that the control's ItemAtPos agrees with the screen.
#include "keyfilter.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/stdctrls.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include <vector>

namespace vcl::qt {

namespace {

// Enter acts on the row the focus frame is on: a single-choice list whose
// frame stands on a row it has not chosen (the frame put on the first row
// when Tab brings the focus in) chooses that row first, as an arrow key
// would, so that the list's KeyPress finds it chosen.
class FrameRowOnEnter : public QObject {
public:
    FrameRowOnEnter(TListBox& list, QListWidget* widget) : QObject(widget), list_(list), widget_(widget) {}
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const int frame = widget_->currentRow();
        if (!list_.MultiSelect() && frame >= 0 && frame != list_.ItemIndex())
            widget_->setCurrentRow(frame, QItemSelectionModel::ClearAndSelect);
        return false;
    }

private:
    TListBox& list_;
    QListWidget* widget_;
};

class ListBoxMirror : public ControlMirror {
public:
    ListBoxMirror(TListBox& list, QWidget* parent) : ControlMirror(list, new QListWidget(parent)), list_(list)
    {
        auto* l = listWidget();
        l->setUniformItemSizes(true);
        l->installEventFilter(new KeyPressFilter(list, l));
        // Installed last, so it sees the key before the control does.
        l->installEventFilter(new FrameRowOnEnter(list, l));
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] {
            if (list_.Syncing()) return;
            QListWidget* lw = listWidget();
            std::vector<char> selected(size_t(lw->count()));
            for (int i = 0; i < lw->count(); ++i) selected[size_t(i)] = lw->item(i)->isSelected() ? 1 : 0;
            list_.guarded([&] { list_.UserChangeSelection(selected, lw->currentRow()); });
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l,
                         [this](QListWidgetItem*) { list_.guarded([&] { list_.DblClick(); }); });
        QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged, l, [this](int v) {
            if (!list_.Syncing()) list_.UserScroll(v);
        });
    }

protected:
    void refresh() override
    {
        // The scroll bar's moves reach the view (which scrolls and draws its
        // rows from them); the list ignores them while it is being shown
        // (Syncing).
        QListWidget* l = listWidget();
        const QSignalBlocker block(l);
        if (shown_.replace(list_.Items()->toStringList())) {
            l->clear();
            l->addItems(list_.Items()->toStringList());
            if (l->count() > 0) l->item(0)->setSizeHint(QSize(-1, list_.ItemHeight));
        }
        l->setSelectionMode(!list_.MultiSelect()   ? QAbstractItemView::SingleSelection
                            : list_.ExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::MultiSelection);
        for (int i = 0; i < l->count() && i < list_.Items()->Count(); ++i)
            l->item(i)->setSelected(list_.Selected(i));
        l->setCurrentRow(list_.ItemIndex(), QItemSelectionModel::NoUpdate);
        l->verticalScrollBar()->setValue(list_.TopIndex());
    }

private:
    QListWidget* listWidget() const { return static_cast<QListWidget*>(widget()); }
    TListBox& list_;
    ShownItems shown_;
};

} // namespace

const MirrorFactory listBoxMirror = makeMirror<ListBoxMirror, TListBox>;

} // namespace vcl::qt
