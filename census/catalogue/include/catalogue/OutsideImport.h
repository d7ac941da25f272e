// The file steps of the import of outside tables. Nothing is written where
// the user sees it until the end: the data set is built in a hidden
// temporary folder beside the import folder (the same file system), with
// its own copy of the staging table, and moved into place once named; a
// refusal, an error or a cancel removes the temporary folder and leaves the
// application folder and the import folder as they were.
#pragma once
#include "common/OutsideImportRules.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace census {

// The staging table shipped in the application folder.
inline const QString kStagingTableName = QStringLiteral("importa_dados.DBF");

// What an import writes: from the mesh table `meshTable` ("ind_" + level
// key + year code) in `appDir`, the data set `tableName` in `folder`.
struct ImportTarget {
    QString appDir;
    QString meshTable;
    QString name;
    QString levelName() const { return meshTable.mid(4); }
    QString tableName() const { return levelName() + QLatin1Char('_') + name; }
    QString folder() const;
};

// Milliseconds of each step (the benchmark reads them).
struct ImportTimes {
    double staging = 0, copy = 0, index = 0, join = 0;
};

// A data set being built.
struct ImportWork {
    ImportTarget target;
    QString tempFolder;     // empty: nothing was made
    bool madeBases = false; // the information-bases folder was made by this import
    int unmatched = 0;      // outside codes the mesh lacks
};

// Checks the mesh table and builds the joined data set in a temporary
// folder: the staging table filled, the mesh layer copied (from the import
// folder when this name was imported before, so the first copy's layer
// stays), the copy's index flag cleared and its unique "cod" index on
// "ID_" built, the values joined. Returns the refusal's message (and has
// removed what it made), or an empty text.
QString BuildImport(const StagedImport& staged, ImportWork& work, ImportTimes* times = nullptr);

// Writes the dictionary and the source note beside the joined table and
// moves the data set into the import folder: a new folder takes the
// temporary folder's place; into an existing one each file is renamed over
// its old version. Returns the failure's message (the temporary folder is
// removed either way).
QString FinishImport(ImportWork& work, const QList<QByteArray>& dictionary, const QStringList& sourceNote);

// Removes what the import made.
void AbandonImport(ImportWork& work);

} // namespace census
