/*
 * Finds which triangle corners can share a vertex, judged by the index lists of the geometry
 * modules. A vertex group lists entities and the modules that describe them, and a vertex table
 * numbers the group's corners and sorts them into classes with equal module values.
 * reindexVertices sets _vertices, with one corner number per class, and _reverseIndices, with the
 * class of each corner. It takes effect once per table, and hasAlpha depends on its result.
 */
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpVertexTable.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

// ---- vertex groups ----------------------------------------------------------------------

void zuImpVertexGroup::appendIndex(int entity)
{
    if (!_indices) _indices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    _indices->append(entity);
}

// Fills the list with 0, 1, 2 up to n - 1, so that the group covers the first n entities. Zero or
// a negative n leaves an empty list.
void zuImpVertexGroup::makeIdentity(int n)
{
    if (!_indices) _indices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    if (!_indices->setCount(std::max(0, n))) return; // the load's budget refused it
    for (int i = 0; i < n; ++i) _indices->set(i, i);
}

int zuImpVertexGroup::getModuleIndex(zuMetaObject* type, int start) const
{
    return zuImpGeometryBuilder2::getModuleIndex(_modules, type, start);
}

zuSmartPointer<zuImpGeometryModuleList> zuImpVertexGroup::getModuleList(zuMetaObject* type) const
{
    return zuImpGeometryBuilder2::getModuleList(_modules, type);
}

// ---- vertex tables ----------------------------------------------------------------------

namespace {

// One reindexing module's index list as the reindexing reads it: the
// value of corner number c is entry c / width, -1 where the list does not
// reach.
struct IndexColumn {
    const int32_t* entries;
    long long count;
    int width;
    int value(int corner) const
    {
        const long long entry = width == 1 ? corner : corner / width;
        return (corner >= 0 && entry < count) ? entries[entry] : -1;
    }
};

} // namespace

// Maps a position in the group to a corner number of the whole geometry. With three corners per
// entity and entity 10 at place 2, c = 7 gives 10 * 3 + 1 = 31. The product is formed in 64 bits,
// so one too large for int is caught and returned as -1.
int zuImpVertexTable::getCornerNumber(int c) const
{
    const int size = _geometryBuilder ? _geometryBuilder->getEntitySize() : 0;
    if (!_vertexGroup || size < 1 || c < 0) return -1;
    const int entity = _vertexGroup->getIndex(c / size);
    if (entity < 0) return -1;
    const long long number = (long long)entity * size + c % size;
    return number > INT32_MAX ? -1 : int(number);
}

// Both results are kept in locals until the loop has finished, so an early return leaves the table
// as it was. If one module gives the three corners the values 4, 7, 4, the classes are 0, 1, 0 and
// _vertices holds the numbers of the first two corners.
void zuImpVertexTable::reindexVertices(zuImpGeometryModuleList* reindexing)
{
    if (_vertices || !_vertexGroup || !_geometryBuilder) return;
    const int size = _geometryBuilder->getEntitySize();
    const long long corners = (long long)_vertexGroup->getIndexCount() * size;
    if (size < 1 || corners < 1 || corners > INT32_MAX) return;
    const int n = int(corners);

    std::vector<IndexColumn> columns;
    int limit = n; // values of the first module below it have buckets of their own
    for (int i = 0; reindexing && i < reindexing->getCount(); ++i)
        if (const zuImpGeometryModule* m = reindexing->get(i)) {
            const zuIntList* list = m->getIndexList();
            // Only the first non-null module sets the limit, since the buckets are made from its
            // values alone. A negative value count keeps the limit at n.
            if (columns.empty() && m->getValueCount() >= 0) limit = m->getValueCount();
            columns.push_back({list ? list->getData() : nullptr, list ? list->getCount() : 0, m->getWidth()});
        }
    const int moduleCount = int(columns.size());

    // Corners are bucketed by their value in the first module (values
    // outside 0 .. limit - 1 share bucket 0); within a bucket the classes
    // are compared by their values in the other modules. Classes are
    // numbered in the order of their first corner.
    const size_t bucketCount = moduleCount > 0 ? size_t(limit) + 1 : 1;
    std::vector<int> head(bucketCount, -1);
    std::vector<int> nextInBucket;
    const size_t rest = size_t(std::max(0, moduleCount - 1));
    std::vector<int> classValues; // per class: its values in modules 1 .. m - 1
    std::vector<int> key(rest);
    auto vertices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    auto reverse = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    if (!reverse->setCount(n)) return; // the load's budget refused it: not reindexed
    int* out = reverse->getData();
    const zuIntList* entities = _vertexGroup->getIndexList();
    for (int c = 0; c < n; ++c) {
        // A build whose load stopped leaves the table not reindexed.
        if (c % zuImpSceneGraphBuilder::kStepsPerStopCheck == 0 && _geometryBuilder->buildStopped()) return;
        const int entity = entities->get(c / size);
        const long long number64 = (long long)entity * size + c % size;
        // A corner without a valid number becomes -1, for which each column also yields -1.
        const int number = (entity < 0 || number64 > INT32_MAX) ? -1 : int(number64);
        size_t bucket = 0;
        if (moduleCount > 0) {
            const int first = columns[0].value(number);
            bucket = (first >= 0 && first < limit) ? size_t(first) + 1 : 0;
        }
        for (size_t m = 0; m < rest; ++m) key[m] = columns[m + 1].value(number);
        int found = -1;
        for (int k = head[bucket]; k >= 0; k = nextInBucket[size_t(k)]) {
            // The values of class k start at k * rest. The first module needs no comparison, as
            // the bucket already stands for its value. With a single module the key is empty and
            // the first class in the bucket matches.
            const int* values = classValues.data() + size_t(k) * rest;
            if (std::equal(key.begin(), key.end(), values)) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            // The class number is the length of the list before the append, so vertices,
            // nextInBucket and classValues must all grow here in step.
            found = vertices->getCount();
            vertices->append(number);
            nextInBucket.push_back(head[bucket]);
            head[bucket] = found;
            classValues.insert(classValues.end(), key.begin(), key.end());
        }
        out[c] = found;
    }
    _vertices = vertices;
    _reverseIndices = reverse;
}

// Only tells that a module of this type is attached to the group, not that its indices reach any
// corner.
bool zuImpVertexTable::hasModuleOf(zuMetaObject* type) const
{
    return _vertexGroup && _vertexGroup->getModuleIndex(type, 0) >= 0;
}

bool zuImpVertexTable::hasVertexColor() const
{
    return hasModuleOf(zuImpGeometryVertexColors::getClassMetaSafe());
}
bool zuImpVertexTable::hasNormal() const { return hasModuleOf(zuImpGeometryNormals::getClassMetaSafe()); }
bool zuImpVertexTable::hasTextureCoordinates() const
{
    return hasModuleOf(zuImpGeometryTextureCoordinates::getClassMetaSafe());
}

// Needs reindexVertices first and is false without its result. One corner per class is enough for
// the test, so the modules get the short _vertices list and not all corners.
bool zuImpVertexTable::hasAlpha() const
{
    if (!_vertices || !_vertexGroup || !_vertexGroup->getModuleList()) return false;
    const zuImpGeometryModuleList* modules = _vertexGroup->getModuleList();
    for (int i = 0; i < modules->getCount(); ++i) {
        const zuImpGeometryModule* m = modules->get(i);
        if (m && m->affectTransparency() && m->indicesHaveAlpha(_vertices)) return true;
    }
    return false;
}

ZU_CLASS(zuImpVertexGroup, Qel::Core::zuNamedObject, ZU_CONCRETE, ZU_FIELD(modules).runTime(),
         ZU_FIELD(indices).created())
ZU_CLASS(zuImpVertexGroupList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpVertexTable, zuObject, ZU_CONCRETE, ZU_FIELD(geometryBuilder).runTime(),
         ZU_FIELD(vertexGroup).runTime(), ZU_FIELD(vertices), ZU_FIELD(reverseIndices))

} // namespace Qel::Exp
