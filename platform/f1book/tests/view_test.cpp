#include "f1book/tf1book.h"
#include "f1book/view.h"

#include "qt_print.h"

#include <vcl/dialogs.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

using namespace f1book;

namespace {

// The item-sheet layout: headings in 3 fixed rows, codes in 1 fixed column.
void fillItemSheet(Book& b)
{
    b.SetFixedRows(3);
    b.SetFixedCols(1);
    b.SetTextRC(3, 1, "Código");
    b.SetTextRC(3, 2, "Valor");
    b.SetTextRC(4, 1, "3550308");
    b.SetNumberRC(4, 2, 1234.5);
    b.SetActiveCell(4, 2);
    b.SetNumberFormat("### ### ##0,00");
}

QString shown(QTableView* v, int row, int col) { return v->model()->index(row, col).data().toString(); }

TEST(F1BookView, ShowsFormattedCellsBesideTheFixedBands)
{
    Book b;
    fillItemSheet(b);
    F1BookView view(b);
    view.resize(600, 400);
    QTableView* main = view.mainView();
    EXPECT_EQ(shown(main, 0, 0), "1 234,50"); // sheet row 4, column 2
    EXPECT_EQ(main->model()->headerData(0, Qt::Horizontal).toString(), "B");
    EXPECT_EQ(main->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              int(Qt::AlignRight));

    b.SetNumberRC(4, 2, 5);
    view.refresh();
    EXPECT_EQ(shown(main, 0, 0), "5,00");

    EXPECT_TRUE(view.editBar()->isHidden());
    b.SetShowEditBar(true);
    b.SetShowVScrollBar(0);
    view.refresh();
    EXPECT_FALSE(view.editBar()->isHidden());
    EXPECT_EQ(view.editBar()->text(), "5");
    EXPECT_EQ(main->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(F1BookView, ProgramScrollsOnlyThroughShowActiveCell)
{
    Book b;
    for (int r = 1; r <= 500; ++r) b.SetNumberRC(r, 1, r);
    F1BookView view(b);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    QTableView* main = view.mainView();
    b.SetActiveCell(300, 1);
    b.ShowActiveCell();
    view.refresh();
    EXPECT_EQ(main->rowAt(0) + 1, b.TopRow());
    EXPECT_GT(b.TopRow(), 250);

    main->verticalScrollBar()->setValue(0); // the user scrolls back up
    EXPECT_EQ(b.TopRow(), 1);
    b.SetNumberRC(2, 1, 7); // and a cell changes
    view.refresh();
    EXPECT_EQ(main->rowAt(0), 0);
}

// A window writes its heading block and leaves the active cell on its last
// heading cell, before it is shown and again while it is: the view stays at
// the sheet's top, the heading in sight.
TEST(F1BookView, SettingTheActiveCellLeavesTheViewWhereItIs)
{
    Book b;
    for (int r = 1; r <= 500; ++r) b.SetNumberRC(r, 1, r);
    F1BookView view(b);
    view.resize(200, 150);
    QTableView* main = view.mainView();
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "shown" : "before showing");
        view.hide();
        if (shownFirst) {
            view.show();
            QApplication::processEvents();
        }
        b.SetActiveCell(60, 12);
        view.refresh();
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(main->rowAt(0), 0);
        EXPECT_EQ(main->columnAt(0), 0);
        EXPECT_EQ(main->currentIndex().row() + 1, 60);
    }
}

TEST(F1BookView, TypingAndSelectingFeedTheSheet)
{
    Book b;
    fillItemSheet(b);
    F1BookView view(b);
    QString error;
    view.onError = [&](const QString& m) { error = m; };
    QAbstractItemModel* m = view.mainView()->model();
    EXPECT_TRUE(m->setData(m->index(1, 1), "3,5", Qt::EditRole)); // sheet C5
    EXPECT_EQ(b.TypeRC(5, 3), CellType::Number);
    EXPECT_EQ(b.NumberRC(5, 3), 3.5);
    EXPECT_FALSE(m->setData(m->index(1, 1), "=SUM(", Qt::EditRole));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(b.NumberRC(5, 3), 3.5);

    auto* sel = view.mainView()->selectionModel();
    sel->setCurrentIndex(m->index(2, 0), QItemSelectionModel::NoUpdate);
    sel->select(QItemSelection(m->index(2, 0), m->index(4, 1)), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(b.SelStartRow(), 6);
    EXPECT_EQ(b.SelStartCol(), 2);
    EXPECT_EQ(b.SelEndRow(), 8);
    EXPECT_EQ(b.SelEndCol(), 3);
    EXPECT_EQ(b.Row(), 6);
    EXPECT_EQ(b.Col(), 2);
}

// Dark pixels (letters) of a region of a picture.
int inkIn(const QImage& image, const QRect& region)
{
    int n = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++n;
    return n;
}

// As in the spreadsheet control, a heading wider than its column is read
// whole over the empty cells beside it; a text beside a filled cell and a
// number stay in their cells.
TEST(F1BookView, ATextRunsOnOverTheEmptyCellsToItsRight)
{
    Book b;
    b.SetTextRC(1, 1, "Tabela de valores por Município");
    b.SetTextRC(2, 1, "População residente total");
    b.SetNumberRC(2, 2, 7);
    b.SetNumberRC(3, 1, 123456789012.0);
    // A short text padded with blanks to a fixed width, an empty cell and a
    // number beside it.
    b.SetTextRC(4, 1, "Curto" + QString(60, QLatin1Char(' ')));
    b.SetNumberRC(4, 3, 8);
    F1BookView view(b);
    view.resize(600, 200);
    view.show();
    QApplication::processEvents();
    QTableView* main = view.mainView();
    QAbstractItemModel* m = main->model();
    QWidget* vp = main->viewport();
    const QImage shownImage = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto cell = [&](int row, int col) { return main->visualRect(m->index(row, col)); };
    auto leftHalf = [](QRect r) { return QRect(r.left(), r.top(), r.width() / 2, r.height()); };

    // The heading runs on over B1 and C1, and no grid line crosses it.
    EXPECT_GT(inkIn(shownImage, cell(0, 1)), 10) << "the heading stops at its column";
    EXPECT_GT(inkIn(shownImage, cell(0, 2)), 0) << "the heading stops at its second column";
    const int edge = cell(0, 0).right();
    const QRgb grid = shownImage.pixel(edge, cell(1, 0).center().y());
    int gridPixels = 0;
    for (int y = cell(0, 0).top(); y < cell(0, 0).bottom(); ++y)
        if (shownImage.pixel(edge, y) == grid) ++gridPixels;
    EXPECT_LT(gridPixels, cell(0, 0).height() - 2) << "a grid line crosses the heading";
    // Beside a filled cell, and a number, nothing runs on.
    EXPECT_EQ(inkIn(shownImage, leftHalf(cell(1, 1))), 0) << "a text runs over a filled cell";
    EXPECT_EQ(inkIn(shownImage, cell(2, 1)), 0) << "a number runs on";
    // The blanks that pad a text take no room: it runs over no cell and no
    // ellipsis ends it.
    const QRect padded = cell(3, 0);
    EXPECT_GT(inkIn(shownImage, padded), 0) << "the padded text is not shown";
    EXPECT_EQ(inkIn(shownImage, QRect(padded.right() - 12, padded.top(), 12, padded.height())), 0)
        << "the blanks after a text end in an ellipsis in its cell";
    EXPECT_EQ(inkIn(shownImage, cell(3, 1)), 0) << "the blanks after a text run on and end in an ellipsis";

    // A cell drawn again alone shows the part of the heading over it.
    QImage part(vp->size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    vp->render(&part, cell(0, 1).topLeft(), QRegion(cell(0, 1)));
    EXPECT_EQ(inkIn(part, cell(0, 1)), inkIn(shownImage, cell(0, 1)));

    // A text typed beside the heading ends its run there.
    EXPECT_TRUE(m->setData(m->index(0, 1), "x", Qt::EditRole));
    QApplication::processEvents();
    const QImage typed = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(inkIn(typed, cell(0, 2)), 0) << "the heading still runs over C1";
}

TEST(TF1Book, WindowControlMirrorsAndReportsMouseMoves)
{
    QWidget parent;
    parent.resize(800, 600);
    TF1Book sheet;
    sheet.SetBounds(10, 20, 500, 300);
    fillItemSheet(sheet);
    sheet.SetText("x"); // the current cell, not a caption
    EXPECT_EQ(sheet.TextRC(4, 2), "x");
    int moves = 0, lastX = -1, lastY = -1;
    sheet.OnMouseMove = [&](vcl::TObject*, vcl::TShiftState, int x, int y) {
        ++moves;
        lastX = x;
        lastY = y;
    };
    sheet.Realize(&parent);
    ASSERT_NE(sheet.view(), nullptr);
    EXPECT_EQ(sheet.view()->geometry(), QRect(10, 20, 500, 300));
    QApplication::processEvents();
    EXPECT_EQ(shown(sheet.view()->mainView(), 0, 0), "x");

    QWidget* vp = sheet.view()->mainView()->viewport();
    const QPoint at(5, 7);
    QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    EXPECT_GE(moves, 1);
    EXPECT_EQ(QPoint(lastX, lastY), vp->mapTo(sheet.view(), at));
}

} // namespace

namespace {

TEST(TF1Book, SortCommandAndPrintAskThroughThePrompts)
{
    QWidget parent;
    TF1Book sheet;
    for (int r = 1; r <= 3; ++r) {
        sheet.SetNumberRC(r, 1, r);
        sheet.SetNumberRC(r, 2, 10 - r);
    }
    sheet.SetSelection(1, 1, 3, 2);
    auto* prompts = vcl::useScriptedPrompts();
    EXPECT_TRUE(sheet.SortSelection()); // headless: no question, first column
    EXPECT_TRUE(prompts->shown.empty());

    sheet.Realize(&parent);
    prompts->AnswerText("-b");
    EXPECT_TRUE(sheet.SortSelection());
    EXPECT_EQ(sheet.NumberRC(1, 2), 9);
    prompts->AnswerText("D");
    EXPECT_FALSE(sheet.SortSelection());
    EXPECT_EQ(prompts->LastText(), "Coluna fora da seleção: D");
    EXPECT_FALSE(sheet.SortSelection()); // cancelled

    QTemporaryDir dir;
    vcl::TPrintDialog dialog(nullptr);
    dialog.PrintToFile = true;
    dialog.FileName = dir.filePath("planilha.pdf");
    applyPrintDialog(dialog);
    sheet.FilePrint(false);
    EXPECT_TRUE(QFile::exists(dialog.FileName));
    prompts->AnswerCancel();
    dialog.FileName = dir.filePath("outra.pdf");
    applyPrintDialog(dialog);
    sheet.FilePrint(true);
    EXPECT_FALSE(QFile::exists(dialog.FileName));
}

} // namespace

namespace {

// A text that meets a filled cell cannot run on: its column is made as wide
// as the longest such text needs, at every view scale, and only those texts
// count.
TEST(TF1Book, AColumnWidensToItsTextsThatCannotRunOn)
{
    const QString longest = "Taxa de alfabetização das pessoas de 15 anos ou mais";
    TF1Book sheet;
    sheet.SetTextRC(1, 1, "Informações do ítem selecionado - Município, um título longo que corre ao lado");
    sheet.SetTextRC(2, 1, longest);
    sheet.SetNumberRC(2, 2, 94.2);
    sheet.SetTextRC(3, 1, "Curto" + QString(150, QLatin1Char(' ')));
    sheet.SetTextRC(3, 2, "pessoas");
    sheet.SetNumberRC(4, 1, 123456789012.0);
    sheet.SetNumberRC(4, 2, 1);
    EXPECT_EQ(sheet.TextColWidth("Curto" + QString(150, QLatin1Char(' '))), sheet.TextColWidth("Curto"));
    EXPECT_EQ(sheet.ColWidthForTexts(1), sheet.TextColWidth(longest));
    EXPECT_EQ(sheet.ColWidthForTexts(2), 0);
    sheet.SetColWidth(1, sheet.ColWidthForTexts(1));

    QWidget parent;
    parent.resize(900, 300);
    sheet.SetBounds(0, 0, 900, 300);
    sheet.Realize(&parent);
    QTableView* main = sheet.view()->mainView();
    const int margin = main->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, main) + 1;
    for (int scale : {70, 100, 150}) {
        sheet.SetViewScale(scale);
        sheet.view()->refresh();
        const int needed = QFontMetrics(main->font()).horizontalAdvance(longest) + 2 * margin + 1;
        EXPECT_GE(main->columnWidth(0), needed) << "view scale " << scale;
    }
}

} // namespace
