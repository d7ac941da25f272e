// Files of the window tests: whole files read and written, and the
// stand-in globe viewer installed as an executable.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
