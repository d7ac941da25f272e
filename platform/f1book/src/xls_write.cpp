// Excel 97-2003 workbook writer: the BIFF8 "Workbook" stream, put into a
// compound file by libgsf.
#include "f1book/files.h"

#include <win/files.h>

#include <QHash>

#include <gsf/gsf-infile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace f1book {

namespace {

constexpr int kMaxRecordData = 8224;
constexpr int kXlsRows = 65536;
constexpr int kXlsCols = 256;
constexpr int kFirstCustomFormat = 164;
constexpr int kDefaultCellXf = 15;
constexpr int kFirstCellXf = 16; // XFs 0-14: style XFs; 15: the default cell XF
constexpr int kFontRecords = 5;
constexpr int kMaxCellText = 32767;
constexpr int kRecordHeaderSize = 4;

constexpr unsigned kBiff8 = 0x0600;
constexpr unsigned kSubstreamGlobals = 0x0005;
constexpr unsigned kSubstreamSheet = 0x0010;
constexpr unsigned kCodepageUtf16 = 1200;

// Record types.
constexpr unsigned kRecFormula = 0x0006;
constexpr unsigned kRecEof = 0x000A;
constexpr unsigned kRecFont = 0x0031;
constexpr unsigned kRecContinue = 0x003C;
constexpr unsigned kRecWindow1 = 0x003D;
constexpr unsigned kRecCodepage = 0x0042;
constexpr unsigned kRecColInfo = 0x007D;
constexpr unsigned kRecBoundSheet = 0x0085;
constexpr unsigned kRecXf = 0x00E0;
constexpr unsigned kRecSst = 0x00FC;
constexpr unsigned kRecLabelSst = 0x00FD;
constexpr unsigned kRecExtSst = 0x00FF;
constexpr unsigned kRecDimensions = 0x0200;
constexpr unsigned kRecBlank = 0x0201;
constexpr unsigned kRecNumber = 0x0203;
constexpr unsigned kRecString = 0x0207;
constexpr unsigned kRecWindow2 = 0x023E;
constexpr unsigned kRecStyle = 0x0293;
constexpr unsigned kRecFormat = 0x041E;
constexpr unsigned kRecBof = 0x0809;

class Buf {
public:
    QByteArray data;
    void u8(unsigned v) { data.append(char(v & 0xFF)); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(std::uint32_t(bits));
        u32(std::uint32_t(bits >> 32));
    }
    void raw(const QByteArray& b) { data.append(b); }
    int size() const { return int(data.size()); }
};

bool fitsLatin1(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// The characters of a string in the compressed (8-bit) or UTF-16 form.
void chars(Buf& b, const QString& s, bool compressed)
{
    for (QChar c : s) {
        if (compressed)
            b.u8(c.unicode());
        else
            b.u16(c.unicode());
    }
}

// XLUnicodeString with a 16-bit count (8-bit count when `shortCount`).
void unicodeString(Buf& b, const QString& s, bool shortCount = false)
{
    const bool compressed = fitsLatin1(s);
    if (shortCount)
        b.u8(s.size());
    else
        b.u16(s.size());
    b.u8(compressed ? 0 : 1);
    chars(b, s, compressed);
}

void record(Buf& out, unsigned type, const Buf& body)
{
    out.u16(type);
    out.u16(body.size());
    out.raw(body.data);
}

// The shared string table, split over CONTINUE records as the format asks:
// a string header never splits, and the characters continuing in the next
// record are preceded by their encoding byte.
void writeSst(Buf& out, const QStringList& strings, std::uint32_t totalRefs)
{
    // Every `perBucket`-th string is listed in EXTSST with its position.
    const int perBucket = std::max(8, int((strings.size() + 127) / 128));
    struct Mark {
        size_t rec;
        int offset;
    };
    std::vector<Mark> marks;
    std::vector<Buf> recs(1);
    recs[0].u32(totalRefs);
    recs[0].u32(std::uint32_t(strings.size()));
    for (int k = 0; k < strings.size(); ++k) {
        const QString& s = strings[k];
        const bool compressed = fitsLatin1(s);
        const int charBytes = compressed ? 1 : 2;
        if (recs.back().size() + 3 + charBytes > kMaxRecordData) recs.emplace_back();
        if (k % perBucket == 0) marks.push_back({recs.size() - 1, recs.back().size()});
        recs.back().u16(s.size());
        recs.back().u8(compressed ? 0 : 1);
        int i = 0;
        while (i < s.size()) {
            int room = (kMaxRecordData - recs.back().size()) / charBytes;
            if (room <= 0) {
                recs.emplace_back();
                recs.back().u8(compressed ? 0 : 1);
                room = (kMaxRecordData - 1) / charBytes;
            }
            const int n = std::min<int>(room, int(s.size()) - i);
            chars(recs.back(), s.mid(i, n), compressed);
            i += n;
        }
    }
    std::vector<std::uint32_t> recStart;
    for (size_t k = 0; k < recs.size(); ++k) {
        recStart.push_back(std::uint32_t(out.size()));
        record(out, k == 0 ? kRecSst : kRecContinue, recs[k]);
    }
    Buf ext;
    ext.u16(perBucket);
    for (const Mark& m : marks) {
        ext.u32(recStart[m.rec] + kRecordHeaderSize + std::uint32_t(m.offset));
        ext.u16(kRecordHeaderSize + m.offset);
        ext.u16(0);
    }
    record(out, kRecExtSst, ext);
}

// Our pictures take ',' as the decimal separator when they have no '.';
// workbooks store format codes with '.'.
QString excelFormatCode(const QString& picture)
{
    if (picture.contains('.')) return picture;
    QString s = picture;
    return s.replace(',', '.');
}

// ---- formula tokens ---------------------------------------------------------

class TokenWriter {
public:
    explicit TokenWriter(const Formula& f) : f_(f) {}
    // False when the formula cannot be stored (it is then written as its value).
    bool write(Buf& out)
    {
        ok_ = true;
        node(f_.root, false, out);
        return ok_ && out.size() < 1800;
    }

private:
    static void ref(Buf& b, const CellRef& r)
    {
        b.u16(r.row - 1);
        unsigned col = unsigned(r.col - 1) & 0x3FFF;
        if (!r.colAbs) col |= 0x4000;
        if (!r.rowAbs) col |= 0x8000;
        b.u16(col);
    }

    void node(int i, bool refClass, Buf& b)
    {
        const FormulaNode& n = f_.nodes[size_t(i)];
        using K = FormulaNode::Kind;
        switch (n.kind) {
        case K::Number:
            if (n.number >= 0 && n.number <= 65535 && n.number == std::floor(n.number)) {
                b.u8(0x1E);
                b.u16(unsigned(n.number));
            } else {
                b.u8(0x1F);
                b.f64(n.number);
            }
            break;
        case K::Text:
            if (n.text.size() > 255) {
                ok_ = false;
                return;
            }
            b.u8(0x17);
            unicodeString(b, n.text, true);
            break;
        case K::Bool:
            b.u8(0x1D);
            b.u8(n.number != 0 ? 1 : 0);
            break;
        case K::Error:
            b.u8(0x1C);
            b.u8(unsigned(n.error));
            break;
        case K::Ref:
            b.u8(refClass ? 0x24 : 0x44);
            ref(b, n.a);
            break;
        case K::Range: {
            b.u8(refClass ? 0x25 : 0x45);
            const CellRef& p = n.a;
            const CellRef& q = n.b;
            b.u16(p.row - 1);
            b.u16(q.row - 1);
            auto col = [](const CellRef& r) {
                unsigned c = unsigned(r.col - 1) & 0x3FFF;
                if (!r.colAbs) c |= 0x4000;
                if (!r.rowAbs) c |= 0x8000;
                return c;
            };
            b.u16(col(p));
            b.u16(col(q));
            break;
        }
        case K::Neg:
            node(n.args[0], false, b);
            b.u8(0x13);
            break;
        case K::Plus:
            node(n.args[0], false, b);
            b.u8(0x12);
            break;
        case K::Paren:
            node(n.args[0], refClass, b);
            b.u8(0x15);
            break;
        case K::Binary: {
            static const unsigned ops[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0E, 0x09, 0x0A, 0x0D, 0x0C};
            const std::vector<int> chain = leftOperatorChain(f_, i);
            node(f_.nodes[size_t(chain.back())].args[0], false, b);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                const FormulaNode& op = f_.nodes[size_t(*it)];
                node(op.args[1], false, b);
                b.u8(ops[int(op.op)]);
            }
            break;
        }
        case K::Call: {
            const bool aggregate = n.func == Func::Sum || n.func == Func::Average || n.func == Func::Min ||
                                   n.func == Func::Max || n.func == Func::Stdev || n.func == Func::Var;
            for (int a : n.args) node(a, aggregate, b);
            if (n.func == Func::Abs || n.func == Func::Round) {
                b.u8(0x41);
            } else {
                b.u8(0x42);
                b.u8(unsigned(n.args.size()));
            }
            b.u16(unsigned(funcExcelIndex(n.func)));
            break;
        }
        }
    }

    const Formula& f_;
    bool ok_ = true;
};

std::once_flag gsfInit;

// ---- the cells and the tables they refer to ---------------------------------

// The number formats and shared strings the cells use, collected while the
// cell records are written (they fix the workbook's tables).
struct CellTables {
    QHash<QString, int> formatIndex; // picture -> cell XF index
    QStringList formats;
    QHash<QString, std::uint32_t> sstIndex;
    QStringList strings;
    std::uint32_t sstRefs = 0;

    int xfOf(const Cell& c)
    {
        if (c.format.isEmpty()) return kDefaultCellXf;
        const QString& picture = c.format.text();
        auto it = formatIndex.find(picture);
        if (it == formatIndex.end()) {
            it = formatIndex.insert(picture, kFirstCellXf + int(formats.size()));
            formats.push_back(picture);
        }
        return it.value();
    }
    std::uint32_t sstOf(const QString& s)
    {
        ++sstRefs;
        auto it = sstIndex.find(s);
        if (it == sstIndex.end()) {
            it = sstIndex.insert(s, std::uint32_t(strings.size()));
            strings.push_back(s);
        }
        return it.value();
    }
};

// LABELSST: the cell's text by its place in the shared string table.
void textCellRecord(Buf& out, Buf& b, CellTables& tables, const QString& text)
{
    b.u32(tables.sstOf(text));
    record(out, kRecLabelSst, b);
}

void numberCellRecord(Buf& out, Buf& b, double number)
{
    b.f64(number);
    record(out, kRecNumber, b);
}

// The cached result of a FORMULA record: a number, or a typed marker
// (text, boolean, error) in the same eight bytes.
void formulaResult(Buf& b, const Value& v)
{
    switch (v.type) {
    case Value::Type::Text:
        b.u16(0x0000);
        b.u16(0);
        b.u16(0);
        b.u16(0xFFFF);
        if (v.text.isEmpty()) {
            b.data[6] = 0x03;
        }
        break;
    case Value::Type::Bool:
        b.u16(0x0001);
        b.u16(v.number != 0 ? 1 : 0);
        b.u16(0);
        b.u16(0xFFFF);
        break;
    case Value::Type::Error:
        b.u16(0x0002);
        b.u16(unsigned(v.error));
        b.u16(0);
        b.u16(0xFFFF);
        break;
    default: b.f64(v.number); break;
    }
}

// FORMULA with its tokens and current result (and a STRING record for a
// text result); a formula the tokens cannot hold keeps its value only.
void formulaCellRecords(Buf& out, Buf& b, CellTables& tables, const Formula& formula, const Value& v)
{
    Buf tokens;
    if (!TokenWriter(formula).write(tokens)) {
        if (v.type == Value::Type::Text)
            textCellRecord(out, b, tables, v.text);
        else
            numberCellRecord(out, b, v.type == Value::Type::Number ? v.number : 0);
        return;
    }
    formulaResult(b, v);
    b.u16(0x0002); // recalculate on load
    b.u32(0);
    b.u16(tokens.size());
    b.raw(tokens.data);
    record(out, kRecFormula, b);
    if (v.type == Value::Type::Text && !v.text.isEmpty()) {
        Buf s;
        unicodeString(s, v.text.left(kMaxCellText));
        record(out, kRecString, s);
    }
}

// One cell's records: the cell's place and XF, then its kind's record.
void cellRecords(Buf& out, const Sheet& sheet, CellTables& tables, int r, int c, const Cell& cell)
{
    Buf b;
    b.u16(r - 1);
    b.u16(c - 1);
    b.u16(tables.xfOf(cell));
    switch (cell.kind) {
    case Cell::Kind::Empty: record(out, kRecBlank, b); return;
    case Cell::Kind::Number: numberCellRecord(out, b, cell.number); return;
    case Cell::Kind::Text:
        if (cell.text.size() > kMaxCellText)
            throw EF1BookError(QStringLiteral("Texto longo demais para o formato Excel na linha %1").arg(r));
        textCellRecord(out, b, tables, cell.text);
        return;
    case Cell::Kind::Formula: formulaCellRecords(out, b, tables, *cell.formula, sheet.value(r, c)); return;
    }
}

Buf sheetCells(const Sheet& sheet, CellTables& tables)
{
    Buf cells;
    sheet.forEachCell([&](int r, int c, const Cell& cell) { cellRecords(cells, sheet, tables, r, c, cell); });
    return cells;
}

// ---- the workbook globals ---------------------------------------------------

void bofRecord(Buf& out, unsigned substream)
{
    Buf b;
    b.u16(kBiff8);
    b.u16(substream);
    b.u16(0x0DBB); // build
    b.u16(0x07CC); // year
    b.u32(0);
    b.u32(0x00000006);
    record(out, kRecBof, b);
}

// BOF, CODEPAGE (UTF-16) and WINDOW1.
void workbookHeader(Buf& g)
{
    bofRecord(g, kSubstreamGlobals);
    Buf codepage;
    codepage.u16(kCodepageUtf16);
    record(g, kRecCodepage, codepage);
    Buf b;
    b.u16(0);
    b.u16(0);
    b.u16(0x4000);
    b.u16(0x2000);
    b.u16(0x0038);
    b.u16(0);
    b.u16(0);
    b.u16(1);
    b.u16(0x0258);
    record(g, kRecWindow1, b);
}

// FONT 0-3 and 5 (index 4 is never used): all the same 10-point Arial.
void fonts(Buf& g)
{
    for (int i = 0; i < kFontRecords; ++i) {
        Buf b;
        b.u16(200); // height in twips
        b.u16(0);
        b.u16(0x7FFF); // automatic colour
        b.u16(400);    // normal weight
        b.u16(0);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        b.u8(0);
        unicodeString(b, QStringLiteral("Arial"), true);
        record(g, kRecFont, b);
    }
}

// FORMAT: the custom number formats, numbered from kFirstCustomFormat.
void numberFormats(Buf& g, const QStringList& formats)
{
    for (int i = 0; i < formats.size(); ++i) {
        Buf b;
        b.u16(kFirstCustomFormat + i);
        unicodeString(b, excelFormatCode(formats[i]));
        record(g, kRecFormat, b);
    }
}

void xfRecord(Buf& g, int fmt, bool style, unsigned used)
{
    Buf b;
    b.u16(0); // font
    b.u16(fmt);
    b.u16(style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent
    b.u8(0x20);                     // bottom aligned
    b.u8(0);
    b.u8(0);
    b.u8(used);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0); // automatic colours
    record(g, kRecXf, b);
}

// XF: the style XFs, the default cell XF, one cell XF per custom format;
// then STYLE "Normal".
void cellFormatsAndStyle(Buf& g, const QStringList& formats)
{
    xfRecord(g, 0, true, 0);
    for (int i = 1; i < kDefaultCellXf; ++i) xfRecord(g, 0, true, 0xF4);
    xfRecord(g, 0, false, 0);
    for (int i = 0; i < formats.size(); ++i) xfRecord(g, kFirstCustomFormat + i, false, 0x04);
    Buf b;
    b.u16(0x8000); // built-in style
    b.u8(0);       // "Normal"
    b.u8(0xFF);
    record(g, kRecStyle, b);
}

// BOUNDSHEET of the one sheet; answers where its position field is, to be
// filled when the sheet substream's offset is known.
int boundSheet(Buf& g)
{
    const int at = g.size();
    Buf b;
    b.u32(0); // patched by placeSheet
    b.u8(0);
    b.u8(0);
    unicodeString(b, QStringLiteral("Plan1"), true);
    record(g, kRecBoundSheet, b);
    return at + kRecordHeaderSize;
}

// The globals substream, up to its EOF; `sheetPosField` receives where
// BOUNDSHEET keeps the sheet's offset.
Buf workbookGlobals(const CellTables& tables, int& sheetPosField)
{
    Buf g;
    workbookHeader(g);
    fonts(g);
    numberFormats(g, tables.formats);
    cellFormatsAndStyle(g, tables.formats);
    sheetPosField = boundSheet(g);
    writeSst(g, tables.strings, tables.sstRefs);
    record(g, kRecEof, Buf{});
    return g;
}

// ---- the sheet substream ----------------------------------------------------

void columnWidths(Buf& s, const Sheet& sheet)
{
    for (const auto& [col, width] : sheet.colWidths()) {
        if (col > kXlsCols) continue;
        Buf b;
        b.u16(col - 1);
        b.u16(col - 1);
        b.u16(width);
        b.u16(kDefaultCellXf);
        b.u16(0);
        b.u16(0);
        record(s, kRecColInfo, b);
    }
}

void dimensions(Buf& s, const Sheet& sheet)
{
    Buf b;
    b.u32(0);
    b.u32(std::uint32_t(sheet.lastRow()));
    b.u16(0);
    b.u16(sheet.lastCol());
    b.u16(0);
    record(s, kRecDimensions, b);
}

void window2(Buf& s)
{
    Buf b;
    b.u16(0x06B6);
    b.u16(0);
    b.u16(0);
    b.u16(0x40);
    b.u16(0);
    b.u16(0);
    b.u16(0);
    b.u32(0);
    record(s, kRecWindow2, b);
}

Buf sheetSubstream(const Sheet& sheet, const Buf& cells)
{
    Buf s;
    bofRecord(s, kSubstreamSheet);
    columnWidths(s, sheet);
    dimensions(s, sheet);
    s.raw(cells.data);
    window2(s);
    record(s, kRecEof, Buf{});
    return s;
}

// Appends the sheet substream to the globals and points BOUNDSHEET at it.
void placeSheet(Buf& g, int sheetPosField, const Buf& sheetStream)
{
    const std::uint32_t sheetPos = std::uint32_t(g.size());
    std::memcpy(g.data.data() + sheetPosField, &sheetPos, 4); // little-endian host
    g.raw(sheetStream.data);
}

// ---- the compound file ------------------------------------------------------

QByteArray compoundFile(const Buf& workbook)
{
    std::call_once(gsfInit, [] { gsf_init(); });
    GsfOutput* mem = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(mem);
    GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
    const bool ok = gsf_output_write(stream, gsize(workbook.size()),
                                     reinterpret_cast<const guint8*>(workbook.data.constData()));
    gsf_output_close(stream);
    g_object_unref(stream);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    QByteArray result;
    if (ok) {
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
        result = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(gsf_output_size(mem)));
    }
    g_object_unref(mem);
    if (!ok || result.isEmpty())
        throw EF1BookError(QStringLiteral("Não foi possível montar o arquivo Excel"));
    return result;
}

} // namespace

QByteArray xlsBytes(const Sheet& sheet)
{
    if (sheet.lastRow() > kXlsRows || sheet.lastCol() > kXlsCols)
        throw EF1BookError(
            QStringLiteral("A planilha excede o tamanho do formato Excel (65536 linhas, 256 colunas)"));
    CellTables tables;
    const Buf cells = sheetCells(sheet, tables);
    int sheetPosField = 0;
    Buf workbook = workbookGlobals(tables, sheetPosField);
    placeSheet(workbook, sheetPosField, sheetSubstream(sheet, cells));
    return compoundFile(workbook);
}

void saveBytes(const QString& path, const QByteArray& bytes)
{
    if (!win::writeWholeFile(path, bytes))
        throw EF1BookError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
}

void writeXls(const Sheet& sheet, const QString& path) { saveBytes(path, xlsBytes(sheet)); }

} // namespace f1book
