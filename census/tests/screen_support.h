// Helpers of the screen tests: the event loop run, images saved for a look,
// the widget of a control, a user's click on it, a double click on a grid
// row, a block of a spreadsheet selected and a choice in a form's main menu.
#pragma once
#include <f1book/tf1book.h>
#include <f1book/view.h>
#include <vcl/controls.h>
#include <vcl/forms.h>
#include <vcl/grids.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace census::test {

inline void pump()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Saves an image under the build folder's screens/.
inline void save(const QImage& image, const char* name)
{
    const QString dir = QStringLiteral(SCREEN_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + QString::fromLatin1(name))) << name;
}

template <class W> W* widgetOf(vcl::TControl* c)
{
    auto* w = qobject_cast<W*>(c->Widget());
    EXPECT_NE(w, nullptr) << c->Name.toStdString();
    return w;
}

inline void click(vcl::TControl* c)
{
    QTest::mouseClick(widgetOf<QWidget>(c), Qt::LeftButton);
    pump();
}

// Typed key by key, accented letters too.
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A double click on a row of a grid, as a user picks it.
inline void doubleClickRow(vcl::TStringGrid* grid, int row, int col = 0)
{
    auto* view = widgetOf<QAbstractItemView>(grid);
    ASSERT_TRUE(view);
    const QModelIndex index = view->model()->index(row, col);
    view->scrollTo(index);
    pump();
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // A user's second click comes after the program has answered the first.
    pump();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    pump();
}

// A block of a spreadsheet selected with the mouse, as a user does: a click
// on its first cell and a shift-click on its last.
inline void selectSheetBlock(f1book::TF1Book* sheet, int r1, int c1, int r2, int c2)
{
    QTableView* cells = sheet->view()->mainView();
    const auto cellCentre = [&](int row, int col) {
        const QModelIndex i =
            cells->model()->index(row - sheet->FixedRows() - 1, col - sheet->FixedCols() - 1);
        cells->scrollTo(i);
        pump();
        return cells->visualRect(i).center();
    };
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cellCentre(r1, c1));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(r2, c2));
    pump();
}

// Chooses the main-menu entry of the form with this caption, reached through
// enabled menus only, as a user does; false when there is none.
inline bool chooseMenu(vcl::TForm* form, const QString& caption)
{
    QMenuBar* bar = form->Widget() ? form->Widget()->findChild<QMenuBar*>() : nullptr;
    if (!bar) return false;
    QAction* found = nullptr;
    std::function<void(const QList<QAction*>&)> search = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (found || !a->isEnabled()) continue;
            if (a->menu())
                search(a->menu()->actions());
            else if (a->text() == caption)
                found = a;
        }
    };
    search(bar->actions());
    if (!found) return false;
    found->trigger();
    pump();
    return true;
}

} // namespace census::test
