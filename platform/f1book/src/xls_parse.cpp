// The workbook parser proper (FreeXL and the stored formula results), run
// away from the program: in the reader process or a forked child.
#include "xls_parse.h"

#include <QFile>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

#include <sys/resource.h>
#include <unistd.h>

namespace f1book {

namespace {

// Sheets larger than this are refused rather than read cell by cell.
constexpr unsigned kMaxReadCells = 64u * 1024u * 1024u;

// Closes the workbook however parseXls() ends, by return or by throw. It is not to be copied, as
// each copy would close the same handle.
struct XlHandle {
    const void* h = nullptr;
    ~XlHandle()
    {
        if (h) freexl_close(h);
    }
};

// The formula text of a cell's parsed tokens (the functions and operators
// the sheet knows); empty when the tokens hold anything else.
QString formulaFromTokens(const char* t, qsizetype n)
{
    // The tokens are in postfix order, so a stack of finished texts is enough: 1E 02 00, 1E 03 00,
    // 03 pushes 2 and 3, then replaces both with 2+3. Parentheses have their own token, so no
    // operator precedence is worked out here.
    QStringList stack;
    auto u16 = [&](qsizetype at) { return unsigned(quint8(t[at])) | unsigned(quint8(t[at + 1])) << 8; };
    // A set bit 0x4000 or 0x8000 means a relative column or row, which gets no $. Row 4 with
    // column 0xC001 gives B5, with column 0x0001 $B$5.
    auto ref = [&](qsizetype at, qsizetype colAt) {
        const unsigned row = u16(at), col = u16(colAt);
        return ((col & 0x4000) ? "" : "$") + columnName(int(col & 0x3FFF) + 1) + ((col & 0x8000) ? "" : "$") +
               QString::number(row + 1);
    };
    // Takes the top k texts in the order they were pushed, so args[0] is the left operand; false
    // when the stack holds fewer.
    auto pop = [&](int k, QStringList& args) {
        if (stack.size() < k) return false;
        args = stack.mid(stack.size() - k);
        stack.resize(stack.size() - k);
        return true;
    };
    // Indexed by token, 0x03 to 0x0E. The null at 0x08 sends that token to the last branch, which
    // gives up on the formula.
    static const char* const binary[] = {nullptr, nullptr, nullptr, "+", "-",  "*", "/", "^",
                                         nullptr, "<",     "<=",    "=", ">=", ">", "<>"};
    for (qsizetype i = 0; i < n;) {
        const unsigned tok = quint8(t[i]);
        // 0x24, 0x44 and 0x64 all become 0x24; tokens below 0x20 have no class and stay as they
        // are.
        const unsigned base = tok >= 0x20 ? (tok & 0x1F) | 0x20 : tok; // drop the token class
        QStringList args;
        if (tok >= 0x03 && tok <= 0x0E && binary[tok]) {
            if (!pop(2, args)) return {};
            stack << args[0] + QLatin1String(binary[tok]) + args[1];
            i += 1;
        } else if (tok == 0x12 || tok == 0x13) {
            if (!pop(1, args)) return {};
            stack << (tok == 0x13 ? "-" : "+") + args[0];
            i += 1;
        } else if (tok == 0x15) {
            if (!pop(1, args)) return {};
            stack << '(' + args[0] + ')';
            i += 1;
        } else if (tok == 0x1E && i + 3 <= n) {
            stack << QString::number(u16(i + 1));
            i += 3;
        } else if (tok == 0x1F && i + 9 <= n) {
            double d;
            // The eight bytes may lie at an unaligned address, hence the copy; 17 digits let the
            // number be read back exactly.
            std::memcpy(&d, t + i + 1, 8);
            if (!std::isfinite(d)) return {};
            stack << QString::number(d, 'g', 17);
            i += 9;
        } else if (tok == 0x1D && i + 2 <= n) {
            stack << (t[i + 1] ? "TRUE" : "FALSE");
            i += 2;
        } else if (tok == 0x1C && i + 2 <= n) {
            stack << errorText(ErrorCode(quint8(t[i + 1])));
            i += 2;
        } else if (tok == 0x17 && i + 3 <= n) {
            const unsigned cch = quint8(t[i + 1]);
            const bool wide = quint8(t[i + 2]) & 1;
            const qsizetype bytes = qsizetype(cch) * (wide ? 2 : 1);
            if (i + 3 + bytes > n) return {};
            QString text;
            for (unsigned k = 0; k < cch; ++k)
                text += wide ? QChar(char16_t(u16(i + 3 + 2 * k))) : QChar(quint8(t[i + 3 + k]));
            stack << '"' + text.replace('"', "\"\"") + '"';
            i += 3 + bytes;
        } else if (base == 0x24 && i + 5 <= n) {
            stack << ref(i + 1, i + 3);
            i += 5;
        } else if (base == 0x25 && i + 9 <= n) {
            stack << ref(i + 1, i + 5) + ':' + ref(i + 3, i + 7);
            i += 9;
        } else if ((base == 0x21 || base == 0x22) && i + (base == 0x22 ? 4 : 3) <= n) {
            const bool var = base == 0x22;
            const unsigned index = u16(i + (var ? 2 : 1));
            // Token 0x22 stores its argument count, 0x21 does not: -1 marks that, and below it
            // becomes 2 for ROUND and 1 otherwise.
            int argc = var ? quint8(t[i + 1]) & 0x7F : -1;
            QString name;
            for (Func f : {Func::Sum, Func::Average, Func::Min, Func::Max, Func::Stdev, Func::Var, Func::Abs,
                           Func::Round, Func::If})
                if (funcExcelIndex(f) == int(index)) name = funcName(f);
            if (name.isEmpty()) return {};
            if (argc < 0) argc = name == QLatin1String("ROUND") ? 2 : 1;
            if (!pop(argc, args)) return {};
            stack << name + '(' + args.join(',') + ')';
            i += var ? 4 : 3;
        } else if (tok == 0x19 && i + 4 <= n) { // attributes: only a one-argument SUM matters
            const unsigned kind = quint8(t[i + 1]);
            if (kind == 0x10) {
                if (!pop(1, args)) return {};
                stack << "SUM(" + args[0] + ')';
            } else if (kind & 0x04) {
                return {}; // CHOOSE jump tables are not ours
            }
            i += 4;
        } else {
            return {};
        }
    }
    // A complete formula leaves one text; none or several mean that the tokens did not form a
    // single expression.
    return stack.size() == 1 ? stack[0] : QString();
}

// What FreeXL leaves out, from the workbook's records: formula cells (their
// stored results, from FORMULA and STRING records, and their formulas),
// number formats and column widths of the first sheet.
void addFormulaResults(const QString& path, LoadedSheet& out)
{
    // Every early return leaves out as FreeXL filled it, so a failure here costs only the extras,
    // not the sheet.
    GError* err = nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(1) << 30)) return;
    const QByteArray whole = file.readAll(); // one read instead of many small ones
    // FALSE leaves the buffer with whole, which therefore has to live until ole is released.
    GsfInput* in = gsf_input_memory_new(reinterpret_cast<const guint8*>(whole.constData()),
                                        gsf_off_t(whole.size()), FALSE);
    if (!in) return;
    GsfInfile* ole = gsf_infile_msole_new(in, &err);
    g_object_unref(in);
    if (!ole) {
        if (err) g_error_free(err);
        return;
    }
    QByteArray data;
    if (GsfInput* wb = gsf_infile_child_by_name(ole, "Workbook")) {
        const gsf_off_t size = gsf_input_size(wb);
        if (size > 0 && size < (gsf_off_t(1) << 30)) {
            data.resize(qsizetype(size));
            if (!gsf_input_read(wb, size_t(size), reinterpret_cast<guint8*>(data.data()))) data.clear();
        }
        g_object_unref(wb);
    }
    g_object_unref(ole);

    auto u16 = [&](qsizetype at) { return unsigned(quint8(data[at])) | unsigned(quint8(data[at + 1])) << 8; };
    // The cells FreeXL gave come in row order: found by binary search.
    const size_t given = out.cells.size();
    // Only the first `given` cells are searched: those appended later are out of order until the
    // sort below. The end is computed anew on each call, since push_back can move the storage.
    auto present = [&](int row, int col) {
        const auto end = out.cells.begin() + qsizetype(given);
        const auto it = std::lower_bound(out.cells.begin(), end, std::pair{row, col},
                                         [](const LoadedCell& c, const std::pair<int, int>& k) {
                                             return std::pair{c.row, c.col} < k;
                                         });
        return it != end && it->row == row && it->col == col;
    };
    // Counts BOF records: 1 while in the workbook's global part, 2 in the first sheet; a third
    // ends the scan.
    int bofs = 0;
    // A formula cell with a text result waits here for its STRING record; row -1 means none is
    // waiting.
    int pendingRow = -1, pendingCol = -1;
    QString pendingFormula;
    QHash<unsigned, QString> formats = {{1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}};
    std::vector<unsigned> xfFormat;              // XF index -> format index
    std::vector<std::array<unsigned, 3>> cellXf; // row, column, XF of numeric cells
    auto text = [&](qsizetype at, qsizetype end, unsigned cch, unsigned flags) {
        QString out;
        const bool wide = flags & 1;
        for (unsigned k = 0; k < cch && at + (wide ? 2 : 1) <= end; ++k, at += wide ? 2 : 1)
            out += wide ? QChar(char16_t(u16(at))) : QChar(quint8(data[at]));
        return out;
    };
    // Each record is a type and a length of two bytes each, then the body. One that runs past the
    // data ends the scan, keeping what was found so far. pos moves on before the body is handled,
    // so every continue goes to the next record.
    for (qsizetype pos = 0; pos + 4 <= data.size();) {
        const unsigned type = u16(pos), len = u16(pos + 2);
        const qsizetype body = pos + 4;
        if (body + len > data.size()) break;
        pos = body + len;
        if (type == 0x0809) {
            if (++bofs > 2) break;
            continue;
        }
        if (bofs < 2) {
            if (type == 0x041E && len >= 5) { // FORMAT
                const unsigned flags = quint8(data[body + 4]);
                // Flags 0x08 and 0x04 put 2 and 4 more bytes before the characters; with both set
                // the text starts at body + 11.
                const qsizetype at = body + 5 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
                formats.insert(u16(body), text(at, body + len, u16(body + 2), flags));
            } else if (type == 0x00E0 && len >= 4 && xfFormat.size() < 65536) { // XF
                // A cell names its XF by position in this list, so the records are kept in file
                // order. The cap fits the 16-bit index.
                xfFormat.push_back(u16(body + 2));
            }
            continue;
        }
        if (type == 0x000A) break;        // end of the first sheet
        if (type == 0x007D && len >= 6) { // COLINFO
            // File columns count from 0 and the sheet's from 1. The last column is held to first +
            // 255, which bounds the loop for a damaged record.
            const unsigned first = u16(body), last = std::min(u16(body + 2), first + 255u);
            for (unsigned c = first; c <= last && c < unsigned(Sheet::kLimitCol); ++c)
                out.colWidths.emplace_back(int(c) + 1, int(u16(body + 4)));
        } else if ((type == 0x0203 || type == 0x027E || type == 0x0006) && len >= 6) { // NUMBER, RK, FORMULA
            cellXf.push_back({u16(body) + 1, u16(body + 2) + 1, u16(body + 4)});
        } else if (type == 0x00BD && len >= 6) { // MULRK
            const unsigned row = u16(body) + 1, first = u16(body + 2) + 1;
            // Each entry takes 6 bytes, XF first, and the last 2 bytes of the record are not an
            // entry: a length of 18 gives two cells, as 4 + 6 + 6 = 16 fits and 22 does not.
            for (qsizetype k = 0; body + 4 + 6 * k + 6 <= body + len - 2; ++k)
                cellXf.push_back({row, first + unsigned(k), u16(body + 4 + 6 * k)});
        }
        if (type == 0x0006 && len >= 20) {
            const int row = int(u16(body)) + 1, col = int(u16(body + 2)) + 1;
            // A new formula drops one still waiting, so a later STRING record cannot fill the
            // wrong cell.
            pendingRow = -1;
            // FreeXL's own value wins; without this the cell would appear twice.
            if (present(row, col)) continue;
            QString formula;
            if (len >= 22) {
                const unsigned cce = u16(body + 20);
                if (qsizetype(cce) <= qsizetype(len) - 22)
                    formula = formulaFromTokens(data.constData() + body + 22, cce);
            }
            Value v;
            // 0xFFFF in the last two of the eight result bytes means the result is no number; then
            // the first byte tells its kind and the third holds the boolean or error.
            const bool special = u16(body + 12) == 0xFFFF;
            const unsigned kind = quint8(data[body + 6]);
            if (!special) {
                double d;
                std::memcpy(&d, data.constData() + body + 6, 8);
                v = Value::num(d);
            } else if (kind == 0x00) {
                pendingRow = row;
                pendingCol = col;
                pendingFormula = formula;
                continue;
            } else if (kind == 0x01) {
                v = Value::boolean(quint8(data[body + 8]) != 0);
            } else if (kind == 0x02) {
                v = Value::err(ErrorCode(quint8(data[body + 8])));
            } else {
                continue;
            }
            out.cells.push_back({row, col, v, formula, {}});
        } else if (type == 0x0207 && pendingRow > 0 && len >= 3) {
            const unsigned cch = u16(body);
            const bool wide = quint8(data[body + 2]) & 1;
            // The characters that the body really holds: a length of 13 leaves 10 single-byte or 5
            // two-byte ones, and cch is cut to that.
            const qsizetype avail = (len - 3) / (wide ? 2 : 1);
            const qsizetype n = std::min<qsizetype>(cch, avail);
            QString text;
            for (qsizetype i = 0; i < n; ++i)
                text += wide ? QChar(char16_t(u16(body + 3 + 2 * i))) : QChar(quint8(data[body + 3 + i]));
            out.cells.push_back({pendingRow, pendingCol, Value::str(text), pendingFormula, {}});
            pendingRow = -1;
        }
    }

    // Number formats of numeric cells, where the sheet can show them.
    auto usable = [](const QString& code) {
        if (code.isEmpty() || !(code.contains('0') || code.contains('#'))) return false;
        for (QChar ch : code)
            if (!QStringLiteral("#0., ").contains(ch)) return false;
        return true;
    };
    // Formula cells were appended at the end, so the row and column order needed by the search
    // below is restored first.
    std::sort(out.cells.begin(), out.cells.end(), [](const LoadedCell& a, const LoadedCell& b) {
        return std::pair{a.row, a.col} < std::pair{b.row, b.col};
    });
    for (const auto& [row, col, xf] : cellXf) {
        if (xf >= xfFormat.size()) continue;
        const QString code = formats.value(xfFormat[xf]);
        if (!usable(code)) continue;
        const auto it = std::lower_bound(out.cells.begin(), out.cells.end(), std::pair{int(row), int(col)},
                                         [](const LoadedCell& c, const std::pair<int, int>& k) {
                                             return std::pair{c.row, c.col} < k;
                                         });
        if (it != out.cells.end() && it->row == int(row) && it->col == int(col)) it->format = code;
    }
}

} // namespace

QString readError(const QString& path, const QString& why)
{
    // The two-argument arg() replaces both markers in one pass, so a %2 inside the path is left as
    // it is.
    return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, why);
}

LoadedSheet parseXls(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    XlHandle x;
    if (freexl_open(native.constData(), &x.h) != FREEXL_OK)
        throw EF1BookError(readError(path, QStringLiteral("não é uma planilha Excel válida")));
    unsigned info = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw EF1BookError(readError(path, QStringLiteral("planilha protegida por senha")));
    unsigned version = 0;
    freexl_get_info(x.h, FREEXL_BIFF_VERSION, &version);
    unsigned sheets = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(x.h, 0) != FREEXL_OK)
        throw EF1BookError(readError(path, QStringLiteral("nenhuma planilha no arquivo")));
    unsigned rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
        throw EF1BookError(readError(path, QStringLiteral("dimensões inválidas")));
    // Dividing instead of multiplying avoids overflow, and cols is tested first against division
    // by zero. For 256 columns this test allows 67108864 / 256 = 262144 rows.
    if (rows > unsigned(Sheet::kLimitRow) || cols > unsigned(Sheet::kLimitCol) ||
        (cols && rows > kMaxReadCells / cols))
        throw EF1BookError(readError(path, QStringLiteral("planilha grande demais")));

    LoadedSheet out;
    // The dimensions come from the file and empty cells are not stored, so at most 1048576 cells
    // are reserved in advance.
    out.cells.reserve(std::min<size_t>(size_t(rows) * cols, size_t(1) << 20));
    out.fileType = version == FREEXL_BIFF_VER_8   ? FileExcel97
                   : version == FREEXL_BIFF_VER_5 ? FileExcel5
                                                  : FileExcelOld;
    // Row by row, then by column: addFormulaResults() searches the cells by this order.
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK)
                throw EF1BookError(readError(path, QStringLiteral("célula ilegível")));
            Value value;
            switch (v.type) {
            case FREEXL_CELL_INT: value = Value::num(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: value = Value::num(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value && *v.value.text_value)
                    value = Value::str(QString::fromUtf8(v.value.text_value));
                break;
            default: break;
            }
            if (value.type != Value::Type::Empty)
                out.cells.push_back({int(r) + 1, int(c) + 1, value, {}, {}});
        }
    }
    if (version == FREEXL_BIFF_VER_8) addFormulaResults(path, out);
    return out;
}

// Copies raw memory in the host's byte order, so both ends of the reply have to run on the same
// kind of machine.
static void put(QByteArray& b, const void* p, size_t n)
{
    b.append(static_cast<const char*>(p), qsizetype(n));
}

// Writes the error text, file type, cells and column widths in the order deserializeLoaded() reads
// them; the two have to change together. Every text is preceded by its length in UTF-8 bytes.
QByteArray serializeLoaded(const LoadedSheet& s, const QString& error)
{
    QByteArray b;
    b.reserve(qsizetype(64 + s.cells.size() * 32));
    const QByteArray err = error.toUtf8();
    const quint32 errLen = quint32(err.size());
    put(b, &errLen, 4);
    b.append(err);
    const qint32 type = s.fileType;
    const quint32 n = quint32(s.cells.size());
    put(b, &type, 4);
    put(b, &n, 4);
    for (const auto& c : s.cells) {
        const qint32 rc[2] = {c.row, c.col};
        put(b, rc, 8);
        const quint8 t = quint8(c.value.type), e = quint8(c.value.error);
        put(b, &t, 1);
        put(b, &e, 1);
        put(b, &c.value.number, 8);
        for (const QString* str : {&c.value.text, &c.formula, &c.format}) {
            const QByteArray text = str->toUtf8();
            const quint32 len = quint32(text.size());
            put(b, &len, 4);
            b.append(text);
        }
    }
    const quint32 widths = quint32(s.colWidths.size());
    put(b, &widths, 4);
    for (const auto& [col, width] : s.colWidths) {
        const qint32 cw[2] = {col, width};
        put(b, cw, 8);
    }
    return b;
}

// Turns a reply back into a sheet. A non-empty error text is thrown as it came, before anything
// else is read; a reply that ends early throws as an interrupted read.
LoadedSheet deserializeLoaded(const QByteArray& b, const QString& path)
{
    qsizetype pos = 0;
    auto take = [&](void* out, qsizetype n) {
        if (n < 0 || pos + n > b.size())
            throw EF1BookError(readError(path, QStringLiteral("leitura interrompida")));
        std::memcpy(out, b.constData() + pos, size_t(n));
        pos += n;
    };
    auto takeText = [&] {
        quint32 len;
        take(&len, 4);
        if (qsizetype(len) > b.size() - pos)
            throw EF1BookError(readError(path, QStringLiteral("leitura interrompida")));
        const QString s = QString::fromUtf8(b.constData() + pos, qsizetype(len));
        pos += len;
        return s;
    };
    const QString error = takeText();
    if (!error.isEmpty()) throw EF1BookError(error);
    LoadedSheet s;
    qint32 type;
    quint32 n;
    take(&type, 4);
    take(&n, 4);
    s.fileType = type;
    // n is not used to reserve memory: a count that is too high just runs out of bytes and makes
    // take() throw.
    for (quint32 i = 0; i < n; ++i) {
        LoadedCell c;
        qint32 rc[2];
        take(rc, 8);
        c.row = rc[0];
        c.col = rc[1];
        quint8 t, e;
        take(&t, 1);
        take(&e, 1);
        take(&c.value.number, 8);
        c.value.type = Value::Type(t);
        c.value.error = ErrorCode(e);
        c.value.text = takeText();
        c.formula = takeText();
        c.format = takeText();
        // Positions count from 1 and a type above Error is refused; one such cell rejects the
        // whole reply.
        if (c.row < 1 || c.col < 1 || t > quint8(Value::Type::Error))
            throw EF1BookError(readError(path, QStringLiteral("leitura interrompida")));
        s.cells.push_back(std::move(c));
    }
    quint32 widths;
    take(&widths, 4);
    for (quint32 i = 0; i < widths; ++i) {
        qint32 cw[2];
        take(cw, 8);
        // A width out of range is dropped and the rest kept, unlike a bad cell above.
        if (cw[0] >= 1 && cw[0] <= Sheet::kLimitCol && cw[1] >= 0 && cw[1] <= 65535)
            s.colWidths.emplace_back(cw[0], cw[1]);
    }
    return s;
}

void limitResources()
{
#if !defined(F1BOOK_SANITIZED_READER)
    // A setting of 512 would give 512 << 20 = 536870912 bytes. Soft and hard limit are the same,
    // so the process cannot simply raise it later; when an allocation beyond it throws,
    // parseXlsReply() turns the exception into a reply.
    constexpr rlim_t kBytes = rlim_t(F1BOOK_READER_MEMORY_MIB) << 20; // no runaway allocation
    const rlimit mem{kBytes, kBytes};
    setrlimit(RLIMIT_AS, &mem);
#endif
}

// Lets no exception out of the parsing: a failure becomes a reply holding its message and no
// cells, which deserializeLoaded() throws again on the other side.
QByteArray parseXlsReply(const QString& path)
{
    // Only reader processes call this, and they end right after sending the
    // reply: the cells are left to the end of the process instead of being
    // freed one by one while the program waits.
    auto* sheet = new LoadedSheet;
    try {
        *sheet = parseXls(path);
        return serializeLoaded(*sheet, {});
    } catch (const EF1BookError& e) {
        return serializeLoaded({}, e.message());
    } catch (...) {
        return serializeLoaded({}, readError(path, QStringLiteral("arquivo danificado")));
    }
}

// write() may take only part of the bytes, so the loop goes on from done. An interrupted call is
// repeated; any other error, or 0 bytes written, gives false.
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

int xlsReaderMain(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s arquivo.xls\n", argv[0]);
        return 2;
    }
    limitResources();
    const bool ok = writeAll(STDOUT_FILENO, parseXlsReply(QFile::decodeName(argv[1])));
    // _exit() runs no destructors or exit handlers, so the process ends without freeing the sheet.
    // A workbook that could not be parsed still gives 0, as its message is in the reply; 1 means
    // that the reply was not fully written.
    _exit(ok ? 0 : 1);
}

} // namespace f1book
