// Reading workbooks away from the program, and tab-delimited text files.
//
// A damaged or hostile workbook may drive the parsers into bad memory
// accesses or endless work. It is parsed in the reader process
// (f1book-xlsread, beside the program), or, when that is missing, in a
// forked child; the cells come back through a pipe. A reader that dies or
// takes too long gives an error, and the program goes on.
#include "f1book/files.h"

#include "xls_parse.h"
#include "win/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// readXls hands the path to another process, gathers its reply from a pipe until end of file,
// reaps the process and only then decodes the bytes into a LoadedSheet. readText works inside the
// program: it settles the encoding, then the delimiter, then builds cells line by line. textBytes
// goes the other way, from a Sheet to tab-separated lines. Their own failures are thrown as
// EF1BookError.
extern char** environ;

namespace f1book {

namespace {

constexpr int kReadTimeoutMs = 60000;
// 512 MiB, compared with the file's size before readText loads it whole.
constexpr qint64 kMaxTextBytes = qint64(512) << 20;
const char kReaderName[] = "f1book-xlsread";

QString& readerOverride()
{
    static QString path;
    return path;
}

// An override decides alone: if it is not an executable file the result is empty, and readXls
// forks without looking in the directories below.
QString readerPath()
{
    if (!readerOverride().isEmpty()) {
        const QFileInfo f(readerOverride());
        return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
    }
    QStringList dirs;
    // applicationDirPath needs an application object, so without one this directory is left out.
    if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath();
#ifdef F1BOOK_READER_DIR
    dirs << QStringLiteral(F1BOOK_READER_DIR);
#endif
    for (const QString& d : dirs) {
        const QFileInfo f(d + '/' + QLatin1String(kReaderName));
        if (f.isFile() && f.isExecutable()) return f.absoluteFilePath();
    }
    return {};
}

// Starts the reader with its output on the pipe; -1 when it cannot start.
pid_t startReader(const QString& reader, const QByteArray& native, int outFd, int otherFd)
{
    // The actions run in the child in the order they are added, so the pipe must be duplicated
    // onto stdout before its original descriptor is closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, outFd);
    posix_spawn_file_actions_addclose(&actions, otherFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The parsers' complaints about a damaged file become our one error.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray exe = QFile::encodeName(reader);
    char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>(native.constData()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error code, and pid has no dependable value after a failure, so rc
    // decides.
    return rc == 0 ? pid : -1;
}

} // namespace

void setXlsReaderPath(const QString& path) { readerOverride() = path; }

LoadedSheet readXls(const QString& path)
{
    if (!QFile::exists(path)) throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    const QByteArray native = QFile::encodeName(path);
    int fds[2];
    // Close-on-exec keeps the pipe out of other programs started meanwhile; a write end held there
    // would delay end of file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw EF1BookError(readError(path, QStringLiteral("sem recursos do sistema")));
    pid_t pid = -1;
    if (const QString reader = readerPath(); !reader.isEmpty())
        pid = startReader(reader, native, fds[1], fds[0]);
    if (pid < 0) {
        pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            limitResources();
            // _exit skips the exit handlers and stdio buffers copied from the parent, which must
            // not run or be flushed twice.
            _exit(writeAll(fds[1], parseXlsReply(path)) ? 0 : 1);
        }
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        throw EF1BookError(readError(path, QStringLiteral("sem recursos do sistema")));
    }
    QByteArray data;
    bool timedOut = false;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // End of file can arrive only because the parent has closed its own write end by now.
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 10.9 s to 12.1 s gives 2000 - 800 = 1200 ms.
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= kReadTimeoutMs) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Waits only for what is left of the total, so a slow trickle of data cannot extend it:
        // after 5000 ms, at most 55000 more.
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
    // The kill must precede waitpid, which would otherwise block for as long as the reader runs.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (timedOut) throw EF1BookError(readError(path, QStringLiteral("a leitura não terminou")));
    // A death by signal also fails WIFEXITED, so a partial reply is never decoded.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw EF1BookError(readError(path, QStringLiteral("arquivo danificado")));
    return deserializeLoaded(data, path);
}

LoadedSheet readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (f.size() > kMaxTextBytes)
        throw EF1BookError(readError(path, QStringLiteral("arquivo grande demais")));
    QByteArray bytes = f.readAll();
    // This also turns away UTF-16 text, where each ASCII character has a zero byte.
    if (bytes.contains('\0'))
        throw EF1BookError(readError(path, QStringLiteral("não é um arquivo de texto")));
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Stateless makes a sequence cut off at the end count as an error. One invalid sequence
    // anywhere has the whole file decoded again as Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = win::fromCp1252(bytes);

    LoadedSheet out;
    out.fileType = FileTabbedText;
    const QStringList lines = text.split('\n');
    // The delimiter is that of the first line: tab, else ';', else ','.
    QChar delim = '\t';
    // With "a;b,c" as first line the delimiter is ';' and the fields are "a" and "b,c".
    if (!lines.isEmpty() && !lines[0].contains('\t'))
        delim = lines[0].contains(';') ? QChar(';') : QChar(',');
    int row = 0;
    for (QString line : lines) {
        // Blank lines are counted before they are skipped, so later cells keep their row numbers.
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
                // The line "x;""y""";z gives the fields x;"y" and z.
                if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else if (ch == '"')
                    quoted = false;
                else
                    cur += ch;
            } else if (ch == '"' && cur.isEmpty()) {
                // A quote opens quoting only at the start of a field; in 5" it stays an ordinary
                // character.
                quoted = true;
            } else if (ch == delim) {
                fields.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        // The last field has no delimiter after it; "a;" therefore yields two fields, the second
        // empty.
        fields.push_back(cur);
        if (fields.size() > Sheet::kLimitCol)
            throw EF1BookError(readError(path, QStringLiteral("colunas demais")));
        for (int c = 0; c < fields.size(); ++c) {
            const QString& s = fields[c];
            if (s.isEmpty()) continue;
            double v;
            out.cells.push_back(
                {row, c + 1, win::TryStrToFloat(s, v) ? Value::num(v) : Value::str(s), {}, {}});
        }
    }
    return out;
}

QByteArray textBytes(const Sheet& sheet)
{
    QByteArray out;
    const int lastRow = sheet.lastRow(), lastCol = sheet.lastCol();
    for (int r = 1; r <= lastRow; ++r) {
        QString line;
        for (int c = 1; c <= lastCol; ++c) {
            if (c > 1) line += '\t';
            QString t = sheet.text(r, c);
            // Nothing is quoted on output, so a tab or line break inside a cell would shift the
            // columns or split the row.
            t.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
            line += t;
        }
        out += win::toCp1252(line);
        out += "\r\n";
    }
    return out;
}

} // namespace f1book
