// Where a variable's table lies below the application folder: every file
// of the tree by name, gathered depth first (a folder's own files, then its
// subfolders one by one, in name order regardless of case). A window keeps
// one while it is active and builds it again when a name is missing.
#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace census {

enum class TableMatch { First, Last };

class TableFileIndex {
public:
    // The full paths of files named `fileName` (case ignored) below `root`
    // in the order of the walk; the walk reads the tree when the index is
    // empty or names another root, and once more when the name is missing.
    QStringList Matches(const QString& root, const QString& fileName);
    // The first or last of them; none when the tree holds no such file.
    std::optional<QString> Find(const QString& root, const QString& fileName, TableMatch match);
    // The next look-up reads the tree again.
    void Invalidate();
    int FileCount() const { return files_; }

private:
    void build(const QString& root);
    QString root_;
    bool built_ = false;
    int files_ = 0;
    QHash<QString, QStringList> byName_;
};

} // namespace census
