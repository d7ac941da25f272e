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

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace f1book {

namespace {

// Sheets larger than this are refused rather than read cell by cell.
constexpr unsigned kMaxReadCells = 64u * 1024u * 1024u;
constexpr qint64 kMaxTextBytes = qint64(512) << 20;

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

LoadedSheet readXlsHere(const QString& path, const QByteArray& native) {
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

// ---- reading in a child process ----------------------------------------------
// A damaged or hostile workbook may drive the parsers into bad memory
// accesses or endless work. The file is parsed in a forked child that sends
// the cells back through a pipe; a child that dies or takes too long gives
// an error here, and the program goes on.

constexpr int kReadTimeoutMs = 60000;

void put(QByteArray& b, const void* p, size_t n) { b.append(static_cast<const char*>(p), qsizetype(n)); }

QByteArray serialize(const LoadedSheet& s, const QString& error) {
    QByteArray b;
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

LoadedSheet deserialize(const QByteArray& b, const QString& path) {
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

[[noreturn]] void childRead(int fd, const QString& path, const QByteArray& native) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit mem{rlim_t(4) << 30, rlim_t(4) << 30};  // no runaway allocation
    setrlimit(RLIMIT_AS, &mem);
#endif
    QByteArray out;
    try {
        out = serialize(readXlsHere(path, native), {});
    } catch (const EF1BookError& e) {
        out = serialize({}, e.message());
    } catch (...) {
        out = serialize({}, readError(path, QStringLiteral("arquivo danificado")));
    }
    for (qsizetype done = 0; done < out.size();) {
        const ssize_t w = ::write(fd, out.constData() + done, size_t(out.size() - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) _exit(1);
        done += w;
    }
    _exit(0);
}

}  // namespace

LoadedSheet readXls(const QString& path) {
    if (!QFile::exists(path)) throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    const QByteArray native = QFile::encodeName(path);
    int fds[2];
    if (pipe(fds) != 0) throw EF1BookError(readError(path, QStringLiteral("sem recursos do sistema")));
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw EF1BookError(readError(path, QStringLiteral("sem recursos do sistema")));
    }
    if (pid == 0) {
        ::close(fds[0]);
        childRead(fds[1], path, native);
    }
    ::close(fds[1]);
    QByteArray data;
    bool timedOut = false;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= kReadTimeoutMs) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, int(kReadTimeoutMs - elapsed));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, n);
    }
    ::close(fds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) throw EF1BookError(readError(path, QStringLiteral("a leitura não terminou")));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw EF1BookError(readError(path, QStringLiteral("arquivo danificado")));
    return deserialize(data, path);
}

LoadedSheet readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (f.size() > kMaxTextBytes) throw EF1BookError(readError(path, QStringLiteral("arquivo grande demais")));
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
