// Files of the window tests: whole files read and written, outside readers
// run on them (pdfinfo's page count), the stand-in globe viewer installed as
// an executable, and the waits for what outside processes do.
#pragma once
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace census::test {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` to `path`, making its folder.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// What an outside program prints (standard output, then errors).
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The pages of a PDF file as pdfinfo counts them; -1 when it cannot.
inline int pdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// "BMP <width> <height>" for a Windows bitmap as ImageMagick's identify
// reads it (its BMP2 and BMP3 header versions named BMP too).
inline QString bitmapFormat(const QString& path)
{
    QString shown =
        runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    return shown.replace(QRegularExpression(QStringLiteral("^BMP[23] ")), QStringLiteral("BMP "));
}

// An outside process does what it does in its own time: on a loaded machine
// one may start seconds late. A test waits for what it looks at; this bound
// only ends the wait of a test whose process never gets there.
constexpr std::chrono::seconds kOutsideProcessBound{60};
constexpr int kOutsideProcessLookMs = 10;

// True once `done` holds, looked at again every few milliseconds; false when
// it did not within the bound.
inline bool eventually(const std::function<bool()>& done)
{
    const QDeadlineTimer bound(kOutsideProcessBound);
    while (!done()) {
        if (bound.hasExpired()) return false;
        QThread::msleep(kOutsideProcessLookMs);
    }
    return true;
}

// The lines of the stand-in viewers' log `log` (each viewer writes the files
// it was started with, one a line) once it holds `count` of them; what it
// holds when they never came.
inline QStringList viewerLogLines(const QString& log, int count)
{
    QStringList lines;
    eventually([&] {
        lines = QString::fromUtf8(readAll(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.size() >= count;
    });
    return lines;
}

#ifdef FAKE_VIEWER
// An executable copy of the stand-in viewer at `path`.
inline void installViewer(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_VIEWER), path)) << path.toStdString();
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}
#endif

} // namespace census::test
