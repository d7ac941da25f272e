// The Qt front end of the spreadsheet control: an edit bar above a grid of
// four table views (fixed rows and columns stay in place while the rest
// scrolls), showing the formatted cells of a Book and feeding the user's
// typing, selection and mouse movement back into it.
#pragma once

#include "f1book/book.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTableView;
class QGridLayout;

namespace f1book {

class SheetModel;

// The cells' font at view scale 100, in points, and the pixels one character
// of a column's width (256 width units) takes at that scale.
constexpr double kCellFontPoints = 9;
constexpr double kCharacterPixels = 7;

class F1BookView : public QWidget {
public:
    explicit F1BookView(Book& book, QWidget* parent = nullptr);
    ~F1BookView() override;

    // Shows the book's current content and settings (soon, once per burst
    // of changes, or now).
    void scheduleRefresh();
    void refresh();

    // Mouse movement over the cells, in this widget's coordinates.
    std::function<void(Qt::KeyboardModifiers, Qt::MouseButtons, QPoint)> onMouseMove;
    // A typed entry the sheet refused (a malformed formula).
    std::function<void(const QString&)> onError;

    QTableView* mainView() const { return views_[3]; }
    QLineEdit* editBar() const { return edit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void applyLayout();
    void selectionFromScreen();
    void commitEdit();

    Book& book_;
    QLabel* cellName_;
    QLineEdit* edit_;
    QGridLayout* grid_;
    SheetModel* models_[4];
    QTableView* views_[4]; // corner, top, left, main
    bool refreshPending_ = false;
    bool syncing_ = false;
    int appliedTop_ = -1, appliedLeft_ = -1;
    int appliedFixedRows_ = -1, appliedFixedCols_ = -1, appliedMaxRow_ = -1, appliedMaxCol_ = -1;
};

} // namespace f1book
