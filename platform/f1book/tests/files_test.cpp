/*
 * Checks Book's Read and Write for Excel 97 workbooks and delimited text, including damaged input
 * and a reader process that fails. fillSample builds the common sheet, and cellsOf reduces a sheet
 * to a map of cell values, so that a written file can be compared with what is read back, by Book
 * itself or by a Perl reader. Failed reads are held to one rule: the sheet keeps its cells. The
 * path given to setXlsReaderPath outlives a single Book, so the tests that change it set it back
 * to empty at the end.
 */
#include "f1book/book.h"
#include "f1book/files.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "qt_print.h"

#include <gtest/gtest.h>

#include <map>

using namespace f1book;

namespace {

// A sheet with every kind of cell the census program writes.
void fillSample(Book& b)
{
    b.SetTextRC(1, 1, "Código");
    b.SetTextRC(1, 2, "Nome");
    b.SetTextRC(1, 3, "Valor");
    // Codes go in as text on purpose: the workbook must not turn them into numbers.
    b.SetTextRC(2, 1, "3550308");
    b.SetTextRC(2, 2, "São Paulo");
    b.SetNumberRC(2, 3, 11253503);
    // SetNumberFormat works on the current cell, so the cell is made active first.
    b.SetActiveCell(2, 3);
    b.SetNumberFormat("## ### ### ##0");
    b.SetTextRC(3, 1, "3304557");
    b.SetTextRC(3, 2, "Ω and ≥ outside Latin-1");
    // Shown with two decimals this is -0,13. The text file test relies on that rounding.
    b.SetNumberRC(3, 3, -0.125);
    b.SetActiveCell(3, 3);
    b.SetNumberFormat("### ### ##0,00");
    b.SetTextRC(4, 2, QString(300, QChar('x')));
    b.SetFormulaRC(5, 3, "=SUM(C2:C3)/2");
    b.SetFormulaRC(6, 3, "=IF(C2>0,\"positivo\",\"negativo\")");
    b.SetFormulaRC(7, 3, "=ROUND(AVERAGE($C$2:C3),1)-ABS(-1)");
    // Far from the other cells, with a long run of empty rows between, and too small to survive a
    // fixed number of decimals.
    b.SetNumberRC(300, 12, 1e-7);
    b.SetColWidth(1, 5000);
    b.SetColWidth(2, 10000);
}

// Maps (row, column) to the cell's value. Numbers are written with 15 significant digits, so a
// difference in the last bits of a double does not count. A formula appears as its result and a
// cell without content is left out, so formulas, formats and widths need checks of their own.
std::map<std::pair<int, int>, QString> cellsOf(const Book& b)
{
    std::map<std::pair<int, int>, QString> out;
    b.sheet().forEachCell([&](int r, int c, const Cell& cell) {
        if (cell.kind == Cell::Kind::Empty) return;
        const Value v = b.sheet().value(r, c);
        out[{r, c}] = v.type == Value::Type::Number ? QString::number(v.number, 'g', 15) : v.text;
    });
    return out;
}

// The file is closed on return, so the bytes are there for the next read. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(XlsFiles, WrittenWorkbookReadsBackWithTheSameCells)
{
    QTemporaryDir dir;
    Book b;
    fillSample(b);
    // The upper-case extension must not keep the workbook from being recognised when read.
    const QString path = dir.filePath("tabela.XLS");
    b.Write(path, FileExcel97);

    Book back;
    back.SetTextRC(1, 1, "old");
    int type = 0;
    back.Read(path, type);
    EXPECT_EQ(type, FileExcel97);
    EXPECT_EQ(back.FileName, path);
    EXPECT_EQ(cellsOf(back), cellsOf(b));
    EXPECT_EQ(back.TextRC(2, 2), "São Paulo");
    EXPECT_EQ(back.TextRC(2, 1), "3550308");
    EXPECT_EQ(back.TypeRC(2, 1), CellType::Text); // codes stay texts
    // Formats and widths too: the cells read as they were shown.
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(back.TextRC(r, c), b.TextRC(r, c)) << r << "," << c;
    EXPECT_EQ(back.TextRC(2, 3), "11 253 503");
    EXPECT_EQ(back.ColWidth(2), 10000);
    EXPECT_EQ(back.ColWidth(3), Sheet::kDefaultColWidth);
    // Formulas come back as formulas.
    for (int r = 5; r <= 7; ++r) EXPECT_EQ(back.FormulaRC(r, 3), b.FormulaRC(r, 3)) << r;
    // Changing an input shows that the formula is live and not just a stored result: C5 is
    // SUM(C2:C3)/2, now (1 - 0.125)/2 = 0.4375.
    back.SetNumberRC(2, 3, 1);
    EXPECT_EQ(back.NumberRC(5, 3), (1 - 0.125) / 2);
}

TEST(XlsFiles, LargeSharedStringTablesAreSplitCorrectly)
{
    QTemporaryDir dir;
    Book b;
    // About 40 KB of strings: the table spans several CONTINUE records, and
    // long strings cross record boundaries in both encodings.
    for (int r = 1; r <= 1500; ++r) {
        b.SetTextRC(r, 1, QStringLiteral("Município número %1 do estado").arg(r));
        // Rows 200, 400 and so on get a letter that fits in one byte, rows 100, 300 and so on one
        // that needs two. 5000 two-byte characters take 10000 bytes, more than the 8224 a single
        // BIFF8 record can hold, so such a string has to be continued.
        if (r % 100 == 0) b.SetTextRC(r, 2, QString(5000, QChar(r % 200 == 0 ? u'ç' : u'Ж')));
    }
    const QString path = dir.filePath("grande.xls");
    b.Write(path, FileExcel97);
    Book back;
    int type = 0;
    back.Read(path, type);
    EXPECT_EQ(cellsOf(back), cellsOf(b));
}

// Gives the path of the dump script, or an empty string when Perl or its module cannot be used.
// The probe loads the module and runs a program that does nothing, so exit code 0 means that the
// module is present.
QString perlReader()
{
    const QString script = QStringLiteral(F1BOOK_TEST_TOOLS "/dump_xls.pl");
    QProcess probe;
    probe.start("perl", {"-MSpreadsheet::ParseExcel", "-e", "1"});
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return script;
}

// Runs the script and reads one cell per line: row, column and value, separated by tabs. Numeric
// values are written in the same 15 digits as in cellsOf, so the two maps can be compared
// directly.
std::map<std::pair<int, int>, QString> perlCells(const QString& script, const QString& path)
{
    QProcess p;
    p.start("perl", {script, path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::map<std::pair<int, int>, QString> out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f.size() < 3) continue;
        // A value may itself contain tabs, so everything after the second field is joined again.
        QString v = f.mid(2).join('\t');
        bool isNum = false;
        const double d = v.toDouble(&isNum);
        out[{f[0].toInt(), f[1].toInt()}] = isNum ? QString::number(d, 'g', 15) : v;
    }
    return out;
}

TEST(XlsFiles, AnIndependentReaderSeesTheSameCells)
{
    const QString script = perlReader();
    if (script.isEmpty()) GTEST_SKIP() << "perl Spreadsheet::ParseExcel is not installed";
    QTemporaryDir dir;
    Book b;
    fillSample(b);
    const QString path = dir.filePath("tabela.xls");
    b.Write(path, FileExcel97);
    auto expected = cellsOf(b);
    // Texts that look like numbers come back as such from a reader that
    // does not keep the cell kind; compare them as numbers.
    for (auto& [k, v] : expected) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) v = QString::number(d, 'g', 15);
    }
    EXPECT_EQ(perlCells(script, path), expected);

    Book many;
    // The tail of each text grows from 0 to 240 letters with r % 7, so the strings differ in
    // length and do not meet record boundaries at one regular place.
    for (int r = 1; r <= 1500; ++r)
        many.SetTextRC(r, 1, QStringLiteral("Município número %1").arg(r) + QString(r % 7 * 40, u'ã'));
    const QString path2 = dir.filePath("muitos.xls");
    many.Write(path2, FileExcel97);
    EXPECT_EQ(perlCells(script, path2), cellsOf(many));
}

TEST(XlsFiles, DamagedFilesGiveAnErrorAndLeaveTheSheet)
{
    QTemporaryDir dir;
    Book good;
    fillSample(good);
    const QByteArray valid = xlsBytes(good.sheet());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray garbled = valid;
    // Damage starts after the first 512 bytes, the header of the compound file. The header stays
    // intact, so the parser gets past it and meets the bad data further in.
    for (int i = 512; i < garbled.size(); i += 7) garbled[i] = char(i * 31);
    // The last entry passes its length explicitly because the literal contains a zero byte, where
    // a plain C string would end.
    const Case cases[] = {
        {"vazio.xls", QByteArray()},
        {"truncado.xls", valid.left(1000)},
        {"embaralhado.xls", garbled},
        {"cabecalho.xls", valid.left(512) + QByteArray(4096, '\xFF')},
        {"binario.xls", QByteArray("\x09\x08\xFF\xFF\x00\x01", 6) + QByteArray(100, '\0')},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        writeFile(path, c.bytes);
        Book b;
        b.SetTextRC(1, 1, "mantido");
        // A value that no successful read may give. If it is still -1 after an error, Read has
        // left the caller's variable alone.
        int type = -1;
        try {
            b.Read(path, type);
            // A garbled file may still parse; it must then be a sheet.
            EXPECT_GE(type, FileExcel97) << c.name;
        } catch (const EF1BookError& e) {
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_EQ(b.TextRC(1, 1), "mantido") << c.name;
            EXPECT_EQ(type, -1) << c.name;
        }
    }
    Book b;
    int type = 0;
    // Failures outside the file's contents use the same exception: a missing file, an unknown file
    // type and a folder that does not exist.
    EXPECT_THROW(b.Read(dir.filePath("nao_existe.xls"), type), EF1BookError);
    EXPECT_THROW(b.Write(dir.filePath("x.xls"), 9), EF1BookError);
    EXPECT_THROW(b.Write(dir.filePath("sem/pasta/x.xls"), FileExcel97), EF1BookError);
}

// Parsing happens in a reader process (or a forked child when the reader
// program is missing); a reader that dies or answers nonsense is an error.
TEST(XlsFiles, ReaderProcessFailuresAreErrors)
{
    QTemporaryDir dir;
    Book good;
    fillSample(good);
    const QString xls = dir.filePath("tabela.xls");
    good.Write(xls, FileExcel97);
    // Writes a small shell script to stand in for the reader program and returns its path. It
    // needs the execute permission to be started.
    auto script = [&](const char* name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    struct Case {
        QString reader;
        bool reads;
    };
    // Only the missing program still reads the workbook. The scripts die from a signal, print
    // three meaningless bytes, or end normally without output; the last shows that exit code 0
    // alone does not count as success.
    const Case cases[] = {
        {dir.filePath("nao_existe"), true}, // forked child
        {script("morre.sh", "kill -SEGV $$"), false},
        {script("lixo.sh", "printf 'xyz'"), false},
        {script("vazio.sh", "exit 0"), false},
    };
    for (const auto& c : cases) {
        setXlsReaderPath(c.reader);
        Book b;
        b.SetTextRC(1, 1, "mantido");
        int type = 0;
        if (c.reads) {
            b.Read(xls, type);
            EXPECT_EQ(cellsOf(b), cellsOf(good)) << c.reader.toStdString();
        } else {
            EXPECT_THROW(b.Read(xls, type), EF1BookError) << c.reader.toStdString();
            EXPECT_EQ(b.TextRC(1, 1), "mantido");
        }
    }
    // Later tests in the same process would otherwise go on using the last script.
    setXlsReaderPath({});
}

// A workbook on which FreeXL itself faults (a stack underflow in its text
// conversion): the fault stays in the reader process (the reader program, or
// the forked child when it is missing) and the sheet reports the error and
// keeps its contents.
TEST(XlsFiles, AFaultOfTheParserStaysInTheReaderProcess)
{
    const QString hostile = QStringLiteral(F1BOOK_TEST_DATA "/xls_freexl_iconv.xls");
    QTemporaryDir dir;
    // The same workbook goes through both ways of parsing: the empty path uses the reader program,
    // the missing file forces the forked child.
    for (const QString& reader : {QString(), dir.filePath("nao_existe")}) {
        SCOPED_TRACE(reader.isEmpty() ? "reader program" : "forked child");
        setXlsReaderPath(reader);
        Book b;
        b.SetTextRC(1, 1, "mantido");
        b.SetNumberRC(2, 3, 42);
        int type = -1;
        try {
            b.Read(hostile, type);
            FAIL() << "the damaged workbook was read";
        } catch (const EF1BookError& e) {
            EXPECT_TRUE(e.message().contains("xls_freexl_iconv.xls")) << e.message().toStdString();
        }
        // Neither the type nor the two cells may change, so nothing read before the fault reaches
        // the caller.
        EXPECT_EQ(type, -1);
        EXPECT_EQ(b.TextRC(1, 1), "mantido");
        EXPECT_EQ(b.NumberRC(2, 3), 42);
    }
    setXlsReaderPath({});
}

TEST(TextFiles, DelimitersQuotesAndEncodings)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // One table in two forms: UTF-8 with tabs and CRLF, then single-byte text with semicolons and
    // LF. The literals are split after the accented letter because the "d" that follows is a
    // hexadecimal digit and would be taken into the escape.
    const Case cases[] = {
        {"tab.txt", "C\xc3\xb3"
                    "digo\tValor\r\n3550308\t3,5\r\n\"a\tb\"\t-2\r\n"},
        {"ponto.csv", "C\xf3"
                      "digo;Valor\n3550308;3,5\n\"a\tb\";-2\n"}, // Windows-1252
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        writeFile(path, c.bytes);
        Book b;
        int type = 0;
        b.Read(path, type);
        // The semicolon file reports the same type, as there is one type for delimited text. Its
        // commas are decimal commas, so "3,5" is the number 3.5 and not two fields.
        EXPECT_EQ(type, FileTabbedText) << c.name;
        EXPECT_EQ(b.TextRC(1, 1), "Código") << c.name;
        EXPECT_EQ(b.NumberRC(2, 2), 3.5) << c.name;
        EXPECT_EQ(b.TypeRC(2, 2), CellType::Number) << c.name;
        EXPECT_EQ(b.TextRC(3, 1), "a\tb") << c.name;
        EXPECT_EQ(b.NumberRC(3, 2), -2) << c.name;
    }
    // Written as text and read again.
    Book b;
    fillSample(b);
    const QString path = dir.filePath("saida.txt");
    // Text files carry what the cells show, so digits hidden by a format are lost: -0.125 goes out
    // as -0,13.
    b.Write(path, FileTabbedText);
    Book back;
    int type = 0;
    back.Read(path, type);
    EXPECT_EQ(back.TextRC(2, 2), "São Paulo");
    EXPECT_EQ(back.NumberRC(3, 3), -0.13); // as shown with two decimals
}

} // namespace
