#include "common/UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace census {

namespace {

const QString kSettingsFolder = QStringLiteral("virdantex");
const QString kSettingsFile = QStringLiteral("virdantex.ini");
const QString kViewerKey = QStringLiteral("TrivokNuvra/Caminho");

} // namespace

QString UserSettingsFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(kSettingsFolder + QLatin1Char('/') + kSettingsFile);
}

QString ConfiguredViewerPath(const QString& iniFile)
{
    if (!QFileInfo(iniFile).isFile()) return {};
    const QSettings settings(iniFile, QSettings::IniFormat);
    const QString path = settings.value(kViewerKey).toString().trimmed();
    // A relative name would depend on the folder the program is in.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    return path;
}

} // namespace census
