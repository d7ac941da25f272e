// Files of the window tests: whole files read and written, outside readers
// run on them (pdfinfo's page count), and the stand-in globe viewer
// installed as an executable.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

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
