/*
 * Shows a sheet as four table views in a 2 x 2 grid, so that fixed rows and columns stay in place
 * while the main part scrolls. Four SheetModel windows read and write one shared Book. refresh()
 * pushes the book's layout, sizes, selection and scroll position to the widgets, while signal
 * handlers carry the user's scrolling, selecting, resizing and typing back to the book. The
 * syncing_ flag is set during refresh() and selectionFromScreen(), so that the handlers ignore
 * changes the code makes itself. Within refresh(), applyLayout() has to come first, since the
 * later steps use the windows it sets.
 */
#include "f1book/view.h"

#include "overflow_delegate.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace f1book {

// A window of the sheet: rows from `row0`, columns from `col0` (1-based),
// `rows` x `cols` of them (-1: to the end of the sheet).
class SheetModel : public QAbstractTableModel {
public:
    explicit SheetModel(Book& b) : book_(b) {}

    // The reset makes the attached view drop its selection and current cell, so refresh() sets
    // both again on the main part after applyLayout().
    void setWindow(int row0, int rows, int col0, int cols)
    {
        beginResetModel();
        row0_ = row0;
        rows_ = rows;
        col0_ = col0;
        cols_ = cols;
        endResetModel();
    }
    int sheetRow(int r) const { return row0_ + r; }
    int sheetCol(int c) const { return col0_ + c; }
    int firstRow() const { return row0_; }
    int firstCol() const { return col0_; }
    // For new contents in an unchanged window: unlike a reset, this keeps the view's selection.
    // The cell signal is skipped for an empty window, which has no valid corner indexes.
    void contentChanged()
    {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid()) return 0;
        // An open window from row 3 of a 10-row sheet has 10 - 3 + 1 = 8 rows; when all 10 rows
        // are fixed, it starts at row 11 and has 0.
        return std::max(0, rows_ >= 0 ? rows_ : book_.MaxRow() - row0_ + 1);
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid()) return 0;
        return std::max(0, cols_ >= 0 ? cols_ : book_.MaxCol() - col0_ + 1);
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        const int r = sheetRow(i.row()), c = sheetCol(i.column());
        switch (role) {
        case Qt::DisplayRole: return book_.TextRC(r, c);
        case Qt::EditRole: return book_.EntryRC(r, c);
        case Qt::TextAlignmentRole: {
            const CellType t = book_.TypeRC(r, c);
            const bool right = t == CellType::Number || t == CellType::FormulaNumber;
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default: return {};
        }
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override
    {
        if (role != Qt::EditRole) return false;
        try {
            book_.SetEntryRC(sheetRow(i.row()), sheetCol(i.column()), v.toString());
        } catch (const EF1BookError& e) {
            if (onError) onError(e.message());
            return false;
        }
        emit dataChanged(i, i);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex&) const override
    {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        // Numbering follows the sheet, not the window: with 2 fixed rows, the first row of the
        // main part is headed 3.
        return o == Qt::Horizontal ? columnName(sheetCol(section)) : QVariant(sheetRow(section));
    }

    std::function<void(const QString&)> onError;

private:
    Book& book_;
    int row0_ = 1, rows_ = -1, col0_ = 1, cols_ = -1;
};

F1BookView::F1BookView(Book& book, QWidget* parent) : QWidget(parent), book_(book)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout;
    cellName_ = new QLabel(this);
    cellName_->setMinimumWidth(60);
    edit_ = new QLineEdit(this);
    bar->addWidget(cellName_);
    bar->addWidget(edit_, 1);
    outer->addLayout(bar);
    grid_ = new QGridLayout;
    grid_->setSpacing(0);
    outer->addLayout(grid_, 1);

    // k / 2 is the grid row and k % 2 the column: 0 is the fixed corner, 1 the top band, 2 the
    // left band, 3 the scrolling main part.
    for (int k = 0; k < 4; ++k) {
        models_[k] = new SheetModel(book_);
        models_[k]->setParent(this);
        // The view's onError is looked up at the time of the failure, so it can be set after
        // construction.
        models_[k]->onError = [this](const QString& m) {
            if (onError)
                onError(m);
            else
                QMessageBox::warning(this, windowTitle(), m);
        };
        auto* v = new QTableView(this);
        v->setModel(models_[k]);
        v->setItemDelegate(new OverflowDelegate(v));
        // A changed cell changes the texts that run over its neighbours.
        connect(models_[k], &QAbstractItemModel::dataChanged, v->viewport(), qOverload<>(&QWidget::update));
        v->setFrameShape(QFrame::NoFrame);
        v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Without tracking, moves would arrive only while a button is held down; eventFilter()
        // passes them on.
        v->viewport()->setMouseTracking(true);
        v->viewport()->installEventFilter(this);
        views_[k] = v;
        grid_->addWidget(v, k / 2, k % 2);
    }
    // The fixed parts follow the scrolling of the main part.
    QTableView* main = views_[3];
    connect(main->horizontalScrollBar(), &QScrollBar::valueChanged, views_[1]->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(main->verticalScrollBar(), &QScrollBar::valueChanged, views_[2]->verticalScrollBar(),
            &QScrollBar::setValue);
    for (int k = 0; k < 3; ++k) {
        views_[k]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        views_[k]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Reports the first visible cell as the book's top left. Storing what the book then holds in
    // appliedTop_ and appliedLeft_ keeps the next refresh() from taking the user's scrolling for a
    // move by the program.
    auto scrolled = [this] {
        if (syncing_) return;
        QTableView* v = views_[3];
        const int r = v->rowAt(0), c = v->columnAt(0);
        if (r < 0 || c < 0) return;
        book_.SetTopLeft(models_[3]->sheetRow(r), models_[3]->sheetCol(c));
        appliedTop_ = book_.TopRow();
        appliedLeft_ = book_.LeftCol();
    };
    connect(main->verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    connect(main->horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
    // Both signals are needed, as the current cell can move while the selection stays the same.
    // setModel() creates the selection model, so these connections come after the loop.
    connect(main->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionFromScreen(); });
    connect(main->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { selectionFromScreen(); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { commitEdit(); });
    // The inverse of the width formula in refresh(): widths are in 1/256 of a character, so a
    // column dragged to twice px is stored as 512.
    connect(main->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (syncing_) return;
        const double px = kCharacterPixels * book_.ViewScale() / 100.0;
        book_.SetColWidth(models_[3]->sheetCol(section), int(size / px * 256));
    });
    refresh();
}

F1BookView::~F1BookView() = default;

// Several calls before the event loop runs end in one refresh(). The timer is bound to this
// object, so it does not fire after the view is destroyed.
void F1BookView::scheduleRefresh()
{
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void F1BookView::applyLayout()
{
    const int fr = book_.FixedRows(), fc = book_.FixedCols();
    // Resetting the models loses view state, so nothing is done unless the fixed part or the
    // sheet's size has changed.
    if (fr == appliedFixedRows_ && fc == appliedFixedCols_ && book_.MaxRow() == appliedMaxRow_ &&
        book_.MaxCol() == appliedMaxCol_)
        return;
    appliedFixedRows_ = fr;
    appliedFixedCols_ = fc;
    appliedMaxRow_ = book_.MaxRow();
    appliedMaxCol_ = book_.MaxCol();
    // With 2 fixed rows and 1 fixed column, the corner shows rows 1-2 of column 1, the top band
    // rows 1-2 from column 2, the left band column 1 from row 3, and the main part the rest.
    models_[0]->setWindow(1, fr, 1, fc);
    models_[1]->setWindow(1, fr, fc + 1, -1);
    models_[2]->setWindow(fr + 1, -1, 1, fc);
    models_[3]->setWindow(fr + 1, -1, fc + 1, -1);
    views_[0]->setVisible(fr > 0 && fc > 0);
    views_[1]->setVisible(fr > 0);
    views_[2]->setVisible(fc > 0);
    // Column letters on the top band, row numbers on the left band.
    views_[0]->horizontalHeader()->setVisible(true);
    views_[0]->verticalHeader()->setVisible(true);
    views_[1]->horizontalHeader()->setVisible(true);
    views_[1]->verticalHeader()->setVisible(fc == 0);
    views_[2]->horizontalHeader()->setVisible(fr == 0);
    views_[2]->verticalHeader()->setVisible(true);
    views_[3]->horizontalHeader()->setVisible(fr == 0);
    views_[3]->verticalHeader()->setVisible(fc == 0);
}

void F1BookView::refresh()
{
    // Cleared before the work, so that a request made during it queues another refresh.
    refreshPending_ = false;
    syncing_ = true;
    applyLayout();
    const double scale = book_.ViewScale() / 100.0;
    QFont f = font();
    f.setPointSizeF(kCellFontPoints * scale);
    // At 100 % a row is 18 pixels; at 25 % int(4.5) gives 4, which the floor raises to 8.
    const int rowHeight = std::max(8, int(18 * scale));
    const int headerWidth = std::max(20, int(48 * scale));
    const int fr = book_.FixedRows(), fc = book_.FixedCols();
    for (int k = 0; k < 4; ++k) {
        QTableView* v = views_[k];
        v->setFont(f);
        v->verticalHeader()->setDefaultSectionSize(rowHeight);
        v->verticalHeader()->setFixedWidth(headerWidth);
        SheetModel* m = models_[k];
        // Only the first 256 columns of each part are given their width, which bounds the work on
        // wide sheets.
        for (int c = 0; c < m->columnCount() && c < 256; ++c)
            v->setColumnWidth(
                c, std::max(2, int(book_.ColWidth(m->sheetCol(c)) / 256.0 * kCharacterPixels * scale)));
        m->contentChanged();
    }
    // The bands are as tall and wide as their fixed rows and columns.
    int bandHeight = fr * rowHeight + views_[1]->horizontalHeader()->sizeHint().height();
    int bandWidth = headerWidth;
    // Each column is rounded down as in the loop above, so the band is as wide as its columns
    // together; rounding the total instead could differ by some pixels.
    for (int c = 1; c <= fc; ++c)
        bandWidth += std::max(2, int(book_.ColWidth(c) / 256.0 * kCharacterPixels * scale));
    views_[0]->setFixedSize(bandWidth, bandHeight);
    views_[1]->setFixedHeight(bandHeight);
    views_[2]->setFixedWidth(bandWidth);

    auto policy = [](int v) {
        return v == 0 ? Qt::ScrollBarAlwaysOff : v == 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    };
    views_[3]->setVerticalScrollBarPolicy(policy(book_.ShowVScrollBar()));
    views_[3]->setHorizontalScrollBarPolicy(policy(book_.ShowHScrollBar()));
    cellName_->setVisible(book_.ShowEditBar());
    edit_->setVisible(book_.ShowEditBar());
    cellName_->setText(columnName(book_.Col()) + QString::number(book_.Row()));
    // setText() clears the modified mark and typing sets it, so a focused but untouched box still
    // follows the active cell.
    if (!edit_->hasFocus() || !edit_->isModified())
        edit_->setText(book_.Entry()); // keep what the user is typing

    // Selection and active cell of the main part.
    QTableView* main = views_[3];
    SheetModel* m = models_[3];
    // The selection is clipped to the main part: with 2 fixed rows, sheet rows 1-5 become r1 = 3
    // and r2 = 5, model rows 0 to 2. One wholly inside the fixed part leaves sel empty, which
    // clears the main part's selection.
    const int r1 = std::max(book_.SelStartRow(), m->firstRow()),
              c1 = std::max(book_.SelStartCol(), m->firstCol());
    const int r2 = book_.SelEndRow(), c2 = book_.SelEndCol();
    QItemSelection sel;
    if (r2 >= r1 && c2 >= c1)
        sel.select(m->index(r1 - m->firstRow(), c1 - m->firstCol()),
                   m->index(r2 - m->firstRow(), c2 - m->firstCol()));
    main->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (book_.Row() >= m->firstRow() && book_.Col() >= m->firstCol()) {
        const QModelIndex cur = m->index(book_.Row() - m->firstRow(), book_.Col() - m->firstCol());
        // Setting the active cell does not scroll, now or when the view is
        // shown later; only ShowActiveCell does.
        const bool autoScroll = main->hasAutoScroll();
        main->setAutoScroll(false);
        main->selectionModel()->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
        main->setAutoScroll(autoScroll);
    }
    // Scroll only when the program moved the view (ShowActiveCell), so that
    // the user's own scrolling stays where it is.
    if ((book_.TopRow() != appliedTop_ || book_.LeftCol() != appliedLeft_) &&
        book_.TopRow() >= m->firstRow() && book_.LeftCol() >= m->firstCol()) {
        main->scrollTo(m->index(book_.TopRow() - m->firstRow(), book_.LeftCol() - m->firstCol()),
                       QAbstractItemView::PositionAtTop);
    }
    appliedTop_ = book_.TopRow();
    appliedLeft_ = book_.LeftCol();
    // The column count assumes columns of 64 pixels at full scale, whatever their real widths;
    // both counts are at least 1.
    const int visibleRows = std::max(1, main->viewport()->height() / rowHeight);
    book_.SetVisibleExtent(visibleRows,
                           std::max(1, main->viewport()->width() / std::max(1, int(64 * scale))));
    syncing_ = false;
}

// Copies the main part's selection and current cell to the book. The book is given one rectangle,
// so separate picks become their bounding box: A1 and C3 give A1:C3. With nothing selected, the
// book keeps its old selection.
void F1BookView::selectionFromScreen()
{
    if (syncing_) return;
    QTableView* main = views_[3];
    SheetModel* m = models_[3];
    const QModelIndexList rows = main->selectionModel()->selectedIndexes();
    const QModelIndex cur = main->selectionModel()->currentIndex();
    syncing_ = true;
    if (!rows.isEmpty()) {
        int r1 = INT_MAX, c1 = INT_MAX, r2 = 0, c2 = 0;
        for (const QModelIndex& i : rows) {
            r1 = std::min(r1, i.row());
            c1 = std::min(c1, i.column());
            r2 = std::max(r2, i.row());
            c2 = std::max(c2, i.column());
        }
        book_.SetSelection(m->sheetRow(r1), m->sheetCol(c1), m->sheetRow(r2), m->sheetCol(c2));
    }
    if (cur.isValid()) book_.SetActiveCell(m->sheetRow(cur.row()), m->sheetCol(cur.column()));
    cellName_->setText(columnName(book_.Col()) + QString::number(book_.Row()));
    edit_->setText(book_.Entry());
    syncing_ = false;
}

void F1BookView::commitEdit()
{
    try {
        book_.SetEntry(edit_->text());
        // Reached only when the book took the entry; after a failure the mark stays, so refresh()
        // leaves the text alone while the box has focus.
        edit_->setModified(false);
    } catch (const EF1BookError& e) {
        if (onError)
            onError(e.message());
        else
            QMessageBox::warning(this, windowTitle(), e.message());
    }
}

bool F1BookView::eventFilter(QObject* watched, QEvent* ev)
{
    if (ev->type() == QEvent::MouseMove && onMouseMove) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* m = static_cast<QMouseEvent*>(ev);
        // Positions come relative to one of the four viewports; onMouseMove gets them relative to
        // the whole view.
        if (w) onMouseMove(m->modifiers(), m->buttons(), w->mapTo(this, m->position().toPoint()));
    }
    return QWidget::eventFilter(watched, ev);
}

} // namespace f1book
