/*
 * Gives the log file's path: VIRDANTEX_LOG if set, otherwise virdantex.log in a folder it creates
 * under the user's cache.
 */
#include "common/ProgramLog.h"

#include <QDir>
#include <QStandardPaths>

namespace census {

QString ProgramLogFile()
{
    const QString chosen = qEnvironmentVariable("VIRDANTEX_LOG");
    if (!chosen.isEmpty()) return chosen;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/virdantex");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/virdantex.log");
}

} // namespace census
