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
#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace f1book {

namespace {

// Sheets larger than this are refused rather than read cell by cell.
constexpr unsigned kMaxReadCells = 64u * 1024u * 1024u;

struct XlHandle {
    const void* h = nullptr;
    ~XlHandle() {
        if (h) freexl_close(h);
    }
};


// FreeXL skips formula cells; their stored results are taken from the
// first sheet's FORMULA records (and the STRING records after them).
void addFormulaResults(const QString& path, LoadedSheet& out) {
    GError* err = nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(1) << 30)) return;
    const QByteArray whole = file.readAll();  // one read instead of many small ones
    GsfInput* in = gsf_input_memory_new(reinterpret_cast<const guint8*>(whole.constData()), gsf_off_t(whole.size()), FALSE);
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
    auto present = [&](int row, int col) {
        const auto end = out.cells.begin() + qsizetype(given);
        const auto it = std::lower_bound(out.cells.begin(), end, std::pair{row, col},
                                         [](const LoadedCell& c, const std::pair<int, int>& k) {
                                             return std::pair{c.row, c.col} < k;
                                         });
        return it != end && it->row == row && it->col == col;
    };
    int bofs = 0;
    int pendingRow = -1, pendingCol = -1;
    for (qsizetype pos = 0; pos + 4 <= data.size();) {
        const unsigned type = u16(pos), len = u16(pos + 2);
        const qsizetype body = pos + 4;
        if (body + len > data.size()) break;
        pos = body + len;
        if (type == 0x0809) {
            if (++bofs > 2) break;
            continue;
        }
        if (bofs < 2) continue;
        if (type == 0x000A) break;  // end of the first sheet
        if (type == 0x0006 && len >= 20) {
            const int row = int(u16(body)) + 1, col = int(u16(body + 2)) + 1;
            pendingRow = -1;
            if (present(row, col)) continue;
            Value v;
            const bool special = u16(body + 12) == 0xFFFF;
            const unsigned kind = quint8(data[body + 6]);
            if (!special) {
                double d;
                std::memcpy(&d, data.constData() + body + 6, 8);
                v = Value::num(d);
            } else if (kind == 0x00) {
                pendingRow = row;
                pendingCol = col;
                continue;
            } else if (kind == 0x01) {
                v = Value::boolean(quint8(data[body + 8]) != 0);
            } else if (kind == 0x02) {
                v = Value::err(ErrorCode(quint8(data[body + 8])));
            } else {
                continue;
            }
            out.cells.push_back({row, col, v});
        } else if (type == 0x0207 && pendingRow > 0 && len >= 3) {
            const unsigned cch = u16(body);
            const bool wide = quint8(data[body + 2]) & 1;
            const qsizetype avail = (len - 3) / (wide ? 2 : 1);
            const qsizetype n = std::min<qsizetype>(cch, avail);
            QString text;
            for (qsizetype i = 0; i < n; ++i)
                text += wide ? QChar(char16_t(u16(body + 3 + 2 * i))) : QChar(quint8(data[body + 3 + i]));
            out.cells.push_back({pendingRow, pendingCol, Value::str(text)});
            pendingRow = -1;
        }
    }
}

}  // namespace

QString readError(const QString& path, const QString& why) {
    return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, why);
}

LoadedSheet parseXls(const QString& path) {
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
    if (rows > unsigned(Sheet::kLimitRow) || cols > unsigned(Sheet::kLimitCol) ||
        (cols && rows > kMaxReadCells / cols))
        throw EF1BookError(readError(path, QStringLiteral("planilha grande demais")));

    LoadedSheet out;
    out.cells.reserve(std::min<size_t>(size_t(rows) * cols, size_t(1) << 20));
    out.fileType = version == FREEXL_BIFF_VER_8 ? FileExcel97 : version == FREEXL_BIFF_VER_5 ? FileExcel5 : FileExcelOld;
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
            if (value.type != Value::Type::Empty) out.cells.push_back({int(r) + 1, int(c) + 1, value});
        }
    }
    if (version == FREEXL_BIFF_VER_8) addFormulaResults(path, out);
    return out;
}


static void put(QByteArray& b, const void* p, size_t n) { b.append(static_cast<const char*>(p), qsizetype(n)); }

QByteArray serializeLoaded(const LoadedSheet& s, const QString& error) {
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
        const QByteArray text = c.value.text.toUtf8();
        const quint32 len = quint32(text.size());
        put(b, &len, 4);
        b.append(text);
    }
    return b;
}

LoadedSheet deserializeLoaded(const QByteArray& b, const QString& path) {
    qsizetype pos = 0;
    auto take = [&](void* out, qsizetype n) {
        if (n < 0 || pos + n > b.size()) throw EF1BookError(readError(path, QStringLiteral("leitura interrompida")));
        std::memcpy(out, b.constData() + pos, size_t(n));
        pos += n;
    };
    auto takeText = [&] {
        quint32 len;
        take(&len, 4);
        if (qsizetype(len) > b.size() - pos) throw EF1BookError(readError(path, QStringLiteral("leitura interrompida")));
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
        if (c.row < 1 || c.col < 1 || t > quint8(Value::Type::Error))
            throw EF1BookError(readError(path, QStringLiteral("leitura interrompida")));
        s.cells.push_back(std::move(c));
    }
    return s;
}

void limitResources() {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit mem{rlim_t(4) << 30, rlim_t(4) << 30};  // no runaway allocation
    setrlimit(RLIMIT_AS, &mem);
#endif
}

QByteArray parseXlsReply(const QString& path) {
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

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

int xlsReaderMain(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s arquivo.xls\n", argv[0]);
        return 2;
    }
    limitResources();
    const bool ok = writeAll(STDOUT_FILENO, parseXlsReply(QFile::decodeName(argv[1])));
    _exit(ok ? 0 : 1);
}

}  // namespace f1book
