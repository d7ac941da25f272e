// The layer lists that the two layer windows keep, as plain lists: the
// inserted layers (`Form28`) and the layers to identify (`Form32`). The
// windows show them; the steps that change them are here.
#pragma once
#include <QString>
#include <QStringList>

namespace census {

struct LayerLists {
    // The inserted layers in insertion order: their paths (Form28.ListBox1),
    // the names the user gave them (ListBox3) and the file names shown
    // (ListBox4).
    QStringList paths;
    QStringList names;
    QStringList shownNames;
    // The layers that can be identified: the table's own layer first, then
    // inserted layer k at k + 1 (Form32.ListBox1), and the file names shown
    // (ListBox2).
    QStringList identifyPaths;
    QStringList identifyShown;
};

// The inserted layers in map order, the most recent first (Form28.ListBox2):
// a layer's index here is its position on the map.
QStringList MapOrder(const QStringList& paths);

// Inserted layer k gone from every list: entry k of the inserted layers,
// entry k + 1 of the layers to identify; a list too short to hold the entry
// keeps what it has. True when the layer to identify removed was
// `identifiedPath` (the one being identified).
bool RemoveInsertedLayer(LayerLists& lists, int k, const QString& identifiedPath);

} // namespace census
