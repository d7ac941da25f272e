#include "common/TableFileIndex.h"

#include <win/path.h>
#include <win/text.h>

#include <QDir>

#include <vector>

namespace census {

QStringList TableFileIndex::Matches(const QString& root, const QString& fileName)
{
    const QString key = win::AnsiLowerCase(fileName);
    if (!built_ || root != root_) build(root);
    auto it = byName_.constFind(key);
    if (it == byName_.cend()) {
        // A file that came after the walk: read the tree again.
        build(root);
        it = byName_.constFind(key);
        if (it == byName_.cend()) return {};
    }
    return *it;
}

std::optional<QString> TableFileIndex::Find(const QString& root, const QString& fileName, TableMatch match)
{
    const QStringList found = Matches(root, fileName);
    if (found.isEmpty()) return std::nullopt;
    return match == TableMatch::First ? found.front() : found.back();
}

void TableFileIndex::Invalidate()
{
    built_ = false;
    byName_.clear();
    files_ = 0;
}

void TableFileIndex::build(const QString& root)
{
    Invalidate();
    root_ = root;
    built_ = true;
    const QString top = win::resolvePath(root);
    if (top.isEmpty() || !QDir(top).exists()) return;
    // Depth first without recursion: a folder's files are taken when it is
    // reached, its subfolders are stacked so that the first comes next.
    std::vector<QString> pending{top};
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    while (!pending.empty()) {
        const QDir dir(pending.back());
        pending.pop_back();
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, order)) {
            byName_[win::AnsiLowerCase(name)].append(dir.filePath(name));
            ++files_;
        }
        const QStringList subfolders =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, order);
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending.push_back(dir.filePath(*it));
    }
}

} // namespace census
