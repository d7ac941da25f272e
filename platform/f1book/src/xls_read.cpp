// Workbook reading through FreeXL, and tab-delimited text files.
#include "f1book/files.h"

#include "win/text.h"

#include <QFile>
#include <QStringDecoder>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <set>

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

QString readError(const QString& path, const QString& why) {
    return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, why);
}

// FreeXL skips formula cells; their stored results are taken from the
// first sheet's FORMULA records (and the STRING records after them).
void addFormulaResults(const QString& path, LoadedSheet& out) {
    GError* err = nullptr;
    const QByteArray native = QFile::encodeName(path);
    GsfInput* in = gsf_input_stdio_new(native.constData(), &err);
    if (!in) {
        if (err) g_error_free(err);
        return;
    }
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
    std::set<std::pair<int, int>> present;
    for (const auto& c : out.cells) present.insert({c.row, c.col});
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
            if (present.count({row, col})) continue;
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
            present.insert({row, col});
        } else if (type == 0x0207 && pendingRow > 0 && len >= 3) {
            const unsigned cch = u16(body);
            const bool wide = quint8(data[body + 2]) & 1;
            const qsizetype avail = (len - 3) / (wide ? 2 : 1);
            const qsizetype n = std::min<qsizetype>(cch, avail);
            QString text;
            for (qsizetype i = 0; i < n; ++i)
                text += wide ? QChar(char16_t(u16(body + 3 + 2 * i))) : QChar(quint8(data[body + 3 + i]));
            out.cells.push_back({pendingRow, pendingCol, Value::str(text)});
            present.insert({pendingRow, pendingCol});
            pendingRow = -1;
        }
    }
}

}  // namespace

LoadedSheet readXls(const QString& path) {
    if (!QFile::exists(path)) throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    XlHandle x;
    const QByteArray native = QFile::encodeName(path);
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

LoadedSheet readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    QByteArray bytes = f.readAll();
    if (bytes.contains('\0')) throw EF1BookError(readError(path, QStringLiteral("não é um arquivo de texto")));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = win::fromCp1252(bytes);

    LoadedSheet out;
    out.fileType = FileTabbedText;
    const QStringList lines = text.split('\n');
    // The delimiter is that of the first line: tab, else ';', else ','.
    QChar delim = '\t';
    if (!lines.isEmpty() && !lines[0].contains('\t')) delim = lines[0].contains(';') ? QChar(';') : QChar(',');
    int row = 0;
    for (QString line : lines) {
        ++row;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if (row > Sheet::kLimitRow) throw EF1BookError(readError(path, QStringLiteral("linhas demais")));
        // Fields may be quoted ("a;b"), with "" standing for a quote.
        QStringList fields;
        QString cur;
        bool quoted = false;
        for (int i = 0; i < line.size(); ++i) {
            const QChar ch = line[i];
            if (quoted) {
                if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') { cur += '"'; ++i; }
                else if (ch == '"') quoted = false;
                else cur += ch;
            } else if (ch == '"' && cur.isEmpty()) {
                quoted = true;
            } else if (ch == delim) {
                fields.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        fields.push_back(cur);
        if (fields.size() > Sheet::kLimitCol) throw EF1BookError(readError(path, QStringLiteral("colunas demais")));
        for (int c = 0; c < fields.size(); ++c) {
            const QString& s = fields[c];
            if (s.isEmpty()) continue;
            double v;
            out.cells.push_back({row, c + 1, win::TryStrToFloat(s, v) ? Value::num(v) : Value::str(s)});
        }
    }
    return out;
}

QByteArray textBytes(const Sheet& sheet) {
    QByteArray out;
    const int lastRow = sheet.lastRow(), lastCol = sheet.lastCol();
    for (int r = 1; r <= lastRow; ++r) {
        QString line;
        for (int c = 1; c <= lastCol; ++c) {
            if (c > 1) line += '\t';
            QString t = sheet.text(r, c);
            t.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
            line += t;
        }
        out += win::toCp1252(line);
        out += "\r\n";
    }
    return out;
}

}  // namespace f1book
