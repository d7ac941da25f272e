/*
 * Picks the files a level chooser lists, leaving out the program's own copies and temporary files,
 * and gives the keys under which a file's level may be looked up.
 */
#include "common/ChooserLevels.h"

#include "common/LevelCaptions.h"
#include "common/WorkingCopyRecord.h"

namespace census {

QStringList ListedLevelFiles(const QStringList& files, const QStringList& ownCopies)
{
    QStringList listed;
    for (const QString& file : files)
        if (!ownCopies.contains(file, Qt::CaseInsensitive) && !IsTemporaryName(file)) listed << file;
    return listed;
}

QStringList ChooserLevelKeys(const QString& fileName, const QString& folderName)
{
    QStringList keys;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString ending = QLatin1Char('_') + folderName;
    // With the folder "xyz", "abc_xyz.shp" gives the key "abc" first and then the key of the full
    // file name. The size test keeps a name that is only the ending from giving an empty key.
    if (!folderName.isEmpty() && stem.size() > ending.size() && stem.endsWith(ending, Qt::CaseInsensitive))
        keys << stem.left(stem.size() - ending.size());
    keys << LevelKeyOf(fileName);
    return keys;
}

} // namespace census
