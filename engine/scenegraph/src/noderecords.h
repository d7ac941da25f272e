// The records of a compile traversal that stand for nodes, as the
// extractions of skeletons and animations read them.
#pragma once

#include <zusg/zuCompiledGraph.h>

#include <vector>

namespace Qel::Sg {

struct zuNodeRecord {
    int record; // index in the traversal's record (and model-view) list
    int parent; // parent index counted among the node records
};

// The node records in order. A parent index above a record that is left
// out is lowered by one for each such record below it.
inline std::vector<zuNodeRecord> zuNodeRecordsOf(const zuCompiledTransformList* records)
{
    std::vector<zuNodeRecord> kept;
    std::vector<int> leftOut;
    for (int i = 0, n = records ? records->getCount() : 0; i < n; ++i) {
        const zuCompiledTransform* r = records->get(i);
        if (r && r->isNode())
            kept.push_back({i, r->getParentIndex()});
        else
            leftOut.push_back(i);
    }
    for (auto it = leftOut.rbegin(); it != leftOut.rend(); ++it)
        for (zuNodeRecord& k : kept)
            if (k.parent > *it) --k.parent;
    return kept;
}

} // namespace Qel::Sg
