// Which files of a folder the data chooser lists as levels, and the level
// keys it describes them by.
#pragma once
#include <QString>
#include <QStringList>

namespace census {

// The names of `files` (the data tables of the chooser's folder, in their
// order) that the chooser lists as levels: every one except the program's
// own files among them, whatever their names: its working copies
// (`ownCopies`, names in the same folder, compared without case as the
// path layer finds files) and the temporary names it writes a file under
// before it is whole.
QStringList ListedLevelFiles(const QStringList& files, const QStringList& ownCopies);

// The level keys a table `fileName` of the folder named `folderName` is
// described by, the first that has a caption naming it. A data set the
// import of outside tables made is named after its mesh's level and the
// name the user gave it, which is also its folder's ("Acre04_tela.dbf" in
// "tela"): its mesh's level key comes first ("Acre04"), then the key of
// every table (the text after the last "_", here the user's name).
QStringList ChooserLevelKeys(const QString& fileName, const QString& folderName);

} // namespace census
