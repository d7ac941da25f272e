/*
 * Exercises Book as a program drives it: cells reached through the current cell or by row and
 * column, commands that act on the selection, scrolling, and printing to PDF. Most tests fill a
 * fresh Book with numbers that give away their own position, run one command, and check both the
 * cells it should change and the neighbours it should leave. The printing tests lend a local
 * QPrinter to setPrinter, so they must hand back nullptr before that printer goes out of scope.
 */
#include "f1book/book.h"

#include <vcl/classes.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "qt_print.h"

#include "disk_room.h"

#include <gtest/gtest.h>

using namespace f1book;

namespace {

TEST(Book, CurrentCellAccess)
{
    Book b;
    b.SetRow(3);
    b.SetCol(2);
    b.SetText("Nome ");
    b.SetCol(3);
    b.SetNumber(1234567);
    // The picture changes only the shown text: Text groups the digits as "1 234 567", while Entry
    // stays "1234567".
    b.SetNumberFormat("## ### ### ##0");
    EXPECT_EQ(b.TextRC(3, 2), "Nome ");
    EXPECT_EQ(b.Text(), "1 234 567");
    EXPECT_EQ(b.Entry(), "1234567");
    EXPECT_EQ(b.Type(), CellType::Number);
    b.FormatFixed2();
    EXPECT_EQ(b.FormattedText(), "1234567,00");
    // Row 0 and column 257 lie just outside the sheet. A refused move must leave the current cell
    // at row 3, column 3, as checked below.
    EXPECT_THROW(b.SetRow(0), EF1BookError);
    EXPECT_THROW(b.SetCol(257), EF1BookError);
    EXPECT_EQ(b.Row(), 3);
    EXPECT_EQ(b.Col(), 3);
}

// A block of rows written in one pass tells the screen once, also inside a
// burst of other writes and when it fails.
TEST(Book, FilledRowsTellTheChangeOnce)
{
    Book b;
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    b.FillRows(1, 1000, [](int r, Sheet::RowFill& row) { row.setNumber(1, r); });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.NumberRC(1000, 1), 1000);
    {
        // The inner braces end the burst before the count is read. The block fill and the single
        // write together add one, from 1 to 2.
        const Book::ChangeBurst burst(b);
        b.FillRows(1, 10, [](int r, Sheet::RowFill& row) { row.setText(2, QString::number(r)); });
        b.SetTextRC(11, 2, QStringLiteral("fim"));
    }
    EXPECT_EQ(changes, 2);
    // Column 0 makes the callback throw at its first write, yet the change is still told once.
    EXPECT_THROW(b.FillRows(1, 2, [](int, Sheet::RowFill& row) { row.setText(0, QStringLiteral("x")); }),
                 EF1BookError);
    EXPECT_EQ(changes, 3);
}

TEST(Book, SelectionAndClearingIt)
{
    Book b;
    // Each value spells its position, so cell (1, 2) holds 12 and (6, 3) holds 63.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 4; ++c) b.SetNumberRC(r, c, r * 10 + c);
    b.SetSelection(5, 3, 2, 2); // given backwards
    EXPECT_EQ(b.SelStartRow(), 2);
    EXPECT_EQ(b.SelStartCol(), 2);
    EXPECT_EQ(b.SelEndRow(), 5);
    EXPECT_EQ(b.SelEndCol(), 3);
    // Four times -1 stands for the selection, here rows 2 to 5 and columns 2 to 3. The cells
    // checked afterwards include neighbours above, below and to the right of it.
    b.ClearRange(-1, -1, -1, -1, ClearAll);
    EXPECT_EQ(b.TypeRC(2, 2), CellType::Empty);
    EXPECT_EQ(b.TypeRC(5, 3), CellType::Empty);
    EXPECT_EQ(b.NumberRC(1, 2), 12);
    EXPECT_EQ(b.NumberRC(6, 3), 63);
    EXPECT_EQ(b.NumberRC(3, 4), 34);
    EXPECT_THROW(b.SetSelection(1, 1, 16385, 1), EF1BookError);

    b.ClearAll();
    EXPECT_EQ(b.LastRow(), 0);
    EXPECT_EQ(b.SelEndRow(), 1);
    EXPECT_EQ(b.Row(), 1);
}

TEST(Book, FillDownTheSelectedColumn)
{
    Book b;
    for (int r = 4; r <= 9; ++r) {
        b.SetNumberRC(r, 3, r);
        b.SetNumberRC(r, 4, 2);
    }
    b.SetFormulaRC(4, 8, "=C4/D4");
    b.SetSelection(4, 8, 9, 8);
    // Moving the active cell to the bottom row must not disturb the selection: FillDown copies the
    // selection's top row. Row 9 is five rows down, so C4/D4 becomes C9/D9, which is 9/2 = 4.5.
    b.SetActiveCell(9, 8);
    b.ShowActiveCell();
    b.FillDown();
    EXPECT_EQ(b.FormulaRC(9, 8), "C9/D9");
    EXPECT_EQ(b.NumberRC(9, 8), 4.5);
    b.SetNumberRC(9, 4, 0);
    EXPECT_EQ(b.TypeRC(9, 8), CellType::FormulaError);
}

TEST(Book, SortCommandOverTheSelection)
{
    Book b;
    const double values[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        b.SetNumberRC(9 + i, 1, values[i]);
        // Column 2 is ten times column 1, so a row that moved whole still shows the pair, such as
        // 3 and 30.
        b.SetNumberRC(9 + i, 2, 10 * values[i]);
    }
    b.SetTextRC(13, 1, "Total");
    b.SetSelection(9, 1, 11, 3);
    EXPECT_TRUE(b.SortSelection()); // no prompt: first column ascending
    EXPECT_EQ(b.NumberRC(9, 1), 1);
    EXPECT_EQ(b.NumberRC(11, 2), 30);

    b.SortPrompt = [](SortChoice& c) {
        EXPECT_EQ(c.r1, 9);
        EXPECT_EQ(c.c2, 3);
        // A negative key sorts descending by that column. 30 comes first, which brings the row
        // with 3 back to row 9.
        c.keys = {-2};
        return true;
    };
    EXPECT_TRUE(b.SortSelection());
    EXPECT_EQ(b.NumberRC(9, 1), 3);
    b.SortPrompt = [](SortChoice&) { return false; };
    EXPECT_FALSE(b.SortSelection());
    EXPECT_EQ(b.NumberRC(9, 1), 3);
    EXPECT_EQ(b.TextRC(13, 1), "Total");
}

TEST(Book, ShowActiveCellScrollsPastTheFixedRows)
{
    Book b;
    b.SetFixedRows(3);
    b.SetVisibleExtent(10, 5);
    // Ten scrolling rows ending at row 50 start at 50 - 10 + 1 = 41. The three fixed rows are not
    // taken out of the ten.
    b.SetActiveCell(50, 2);
    b.ShowActiveCell();
    EXPECT_EQ(b.TopRow(), 41);
    b.SetActiveCell(4, 2);
    b.ShowActiveCell();
    EXPECT_EQ(b.TopRow(), 4);
    b.SetActiveCell(2, 2); // a fixed row is always in view
    b.ShowActiveCell();
    EXPECT_EQ(b.TopRow(), 4);
}

// Counts page objects in the raw bytes, leaving out the "/Pages" tree node. A file that cannot be
// opened gives -1, which fails both page checks of the caller.
int pdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QString pdf = QString::fromLatin1(f.readAll());
    return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

TEST(Book, PrintsToPdfWithScaleAndFit)
{
    QTemporaryDir dir;
    Book b;
    for (int r = 1; r <= 200; ++r) {
        b.SetTextRC(r, 1, QStringLiteral("Município %1").arg(r));
        b.SetNumberRC(r, 2, r * 1000.5);
    }
    b.PrintHeader = "Tabela de Ítens Geográficos";
    b.PrintHCenter = true;
    QPrinter pr(QPrinter::HighResolution);
    pr.setOutputFormat(QPrinter::PdfFormat);
    setPrinter(&pr);

    struct Case {
        bool fit;
        bool morePages;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        const QString path = dir.filePath(c.fit ? "fit.pdf" : "plain.pdf");
        pr.setOutputFileName(path);
        b.SetPrintScale(85, c.fit, 1, 1);
        b.FilePrint(false);
        const int pages = pdfPages(path);
        if (c.morePages)
            EXPECT_GT(pages, 1);
        else
            EXPECT_EQ(pages, 1);
    }
    // A cancelled prompt prints nothing.
    const QString none = dir.filePath("none.pdf");
    // A new name, so that the file looked for can come only from the cancelled print.
    pr.setOutputFileName(none);
    b.PrintPrompt = [](QPrinter&) { return false; };
    b.FilePrint(true);
    EXPECT_FALSE(QFile::exists(none));
    setPrinter(nullptr);
}

// A sheet printed to a file on a disk that fills (the process's files grow
// to 1 KiB at most): the file that was there stays as it was, the failure
// names the file, and no other file is left.
TEST(Book, APrintToAFileThatCannotBeWrittenWholeLeavesTheFileThatWasThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("planilha.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("a planilha anterior");
    }
    Book b;
    for (int r = 1; r <= 100; ++r) b.SetTextRC(r, 1, QStringLiteral("Município %1").arg(r));
    QPrinter pr(QPrinter::HighResolution);
    pr.setOutputFormat(QPrinter::PdfFormat);
    pr.setOutputFileName(path);
    setPrinter(&pr);
    // Stays empty if nothing is thrown, so the check for the path also fails when the print
    // wrongly succeeds.
    QString said;
    try {
        // The limit ends with the try block, before the handler runs and the old file is read
        // back.
        const wintest::DiskRoom room(1024);
        b.FilePrint(false);
    } catch (const vcl::EFCreateError& e) {
        said = e.Message();
    }
    setPrinter(nullptr);
    EXPECT_TRUE(said.contains(path)) << "said: " << said.toStdString();
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a planilha anterior"));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("planilha.pdf")});
}

} // namespace
