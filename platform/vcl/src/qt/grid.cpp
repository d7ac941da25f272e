// The string grid's mirror: a QTableView over a table model that reads the
// cells straight from the grid.
#include "keyfilter.h"
#include "mirror.h"
#include "mirrors.h"

#include "vcl/grids.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyleHints>
#include <QTableView>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

namespace vcl::qt {

namespace {

// Beyond the double-click interval, the wait before a pressed row is
// scrolled into view (Qt's views wait as long).
constexpr int kScrollHoldMargin = 100;
// The held top row while the press that scrolls is still being handled.
constexpr int kPressPending = -1;

// A table view that reports the cell the keys moved it to (arrows, page
// keys), as a grid's keyboard moves reach the control like its clicks.
class KeyedTableView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void(const QModelIndex&)> movedByKeys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const QModelIndex before = currentIndex();
        QTableView::keyPressEvent(e);
        if (currentIndex() != before && currentIndex().isValid() && movedByKeys) movedByKeys(currentIndex());
    }
};

class GridModel : public QAbstractTableModel {
public:
    GridModel(TStringGrid& g, QObject* parent) : QAbstractTableModel(parent), grid_(g) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_.RowCount(); }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : grid_.ColCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) return grid_.Cell(index.column(), index.row());
        if (role == Qt::BackgroundRole && fixed(index)) return QBrush(toQColor(grid_.FixedColor));
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole) return false;
        grid_.SetCell(index.column(), index.row(), value.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (!fixed(index)) {
            f |= Qt::ItemIsSelectable;
            if (grid_.Options() & goEditing) f |= Qt::ItemIsEditable;
        }
        return f;
    }
    void cellChanged(int c, int r)
    {
        if (c < grid_.ColCount() && r < grid_.RowCount()) emit dataChanged(index(r, c), index(r, c));
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    bool fixed(const QModelIndex& index) const
    {
        return index.column() < grid_.FixedCols() || index.row() < grid_.FixedRows();
    }
    TStringGrid& grid_;
};

class GridMirror : public ControlMirror, public GridView {
public:
    GridMirror(TStringGrid& grid, QWidget* parent)
        : ControlMirror(grid, new KeyedTableView(parent)), grid_(grid)
    {
        auto* view = table();
        static_cast<KeyedTableView*>(view)->movedByKeys = [this](const QModelIndex& i) {
            grid_.guarded([&] { grid_.UserSelectCell(i.column(), i.row()); });
            grid_.Changed();
        };
        model_ = new GridModel(grid, view);
        view->setModel(model_);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view->setWordWrap(false);
        // Tab leaves the grid for the form's next control.
        view->setTabKeyNavigation(false);
        view->installEventFilter(new KeyPressFilter(grid, view));
        // A press on a row shown only in part makes it current at once, but
        // the grid shows it whole (its new top row) only when no double click
        // can follow, as Qt's own views wait: the rows do not move under the
        // pointer between the two presses of a double click, whose second
        // press would fall on another row.
        scrollHold_ = new QTimer(view);
        scrollHold_->setSingleShot(true);
        scrollHold_->setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval() +
                                 kScrollHoldMargin);
        QObject::connect(scrollHold_, &QTimer::timeout, view, [this] { grid_.Changed(); });
        QObject::connect(view, &QTableView::pressed, view, [this](const QModelIndex& i) {
            const int top = grid_.TopRow();
            heldTopRow_ = kPressPending;
            scrollHold_->start();
            grid_.guarded([&] { grid_.UserSelectCell(i.column(), i.row()); });
            if (grid_.TopRow() == top)
                scrollHold_->stop();
            else
                heldTopRow_ = grid_.TopRow();
            grid_.Changed();
        });
        QObject::connect(view, &QTableView::doubleClicked, view,
                         [this](const QModelIndex&) { grid_.guarded([&] { grid_.DblClick(); }); });
        QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [this](int v) {
            if (!grid_.Syncing()) grid_.UserScroll(v + grid_.FixedRows());
        });
    }

    void cellChanged(int col, int row) override
    {
        if (widget()) model_->cellChanged(col, row);
    }
    void cellsCleared() override
    {
        if (widget()) model_->reset();
    }
    void layoutChanged() override { layoutDirty_ = true; }
    int rowAreaHeight() const override
    {
        QTableView* view = table();
        return view && view->isVisible() ? view->viewport()->height() : -1;
    }

protected:
    void refresh() override
    {
        // The scroll bar's moves reach the view (which draws its rows from
        // them); the grid ignores them while it is being shown (Syncing).
        QTableView* view = table();
        if (layoutDirty_) {
            layOut(view);
            layoutDirty_ = false;
            // The scroll range of the new rows, before the top row is set.
            view->doItemsLayout();
        }
        const TGridOptions options = grid_.Options();
        view->setShowGrid(options & (goVertLine | goHorzLine));
        view->setSelectionBehavior((options & goRowSelect) ? QAbstractItemView::SelectRows
                                                           : QAbstractItemView::SelectItems);
        view->selectionModel()->setCurrentIndex(model_->index(grid_.Row(), grid_.Col()),
                                                QItemSelectionModel::ClearAndSelect);
        // Only the press's own scroll waits; any other move of the top row
        // shows at once.
        const bool held =
            scrollHold_->isActive() && (heldTopRow_ == kPressPending || grid_.TopRow() == heldTopRow_);
        if (!held) {
            scrollHold_->stop();
            view->verticalScrollBar()->setValue(grid_.TopRow() - grid_.FixedRows());
        }
    }

private:
    // Columns and rows as wide and high as the grid's, with its grid lines; a
    // column of width 0 stays (almost) out of sight.
    void layOut(QTableView* view)
    {
        model_->reset();
        const int line = grid_.GridLineWidth();
        view->horizontalHeader()->setMinimumSectionSize(1);
        for (int c = 0; c < grid_.ColCount(); ++c) view->setColumnWidth(c, grid_.ColWidths(c) + line);
        view->verticalHeader()->setMinimumSectionSize(1);
        view->verticalHeader()->setDefaultSectionSize(grid_.DefaultRowHeight() + line);
        for (int r = 0; r < grid_.RowCount(); ++r)
            if (grid_.RowHeights(r) != grid_.DefaultRowHeight())
                view->setRowHeight(r, grid_.RowHeights(r) + line);
    }

    QTableView* table() const { return static_cast<QTableView*>(widget()); }
    TStringGrid& grid_;
    GridModel* model_ = nullptr;
    QTimer* scrollHold_ = nullptr;
    int heldTopRow_ = 0;
    bool layoutDirty_ = true;
};

} // namespace

const MirrorFactory gridMirror = makeMirror<GridMirror, TStringGrid>;

} // namespace vcl::qt
