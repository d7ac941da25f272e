#include <zuexp/zuImpGeometryBuilder2.h>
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

void zuImpVertexGroup::makeIdentity(int n)
{
    if (!_indices) _indices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    _indices->setCount(std::max(0, n));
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

// The values of one corner in every reindexing module, read through their
// index lists (-1 where a list does not reach).
struct CornerKeys {
    std::vector<const zuImpGeometryModule*> modules;
    int key(int module, int cornerNumber) const
    {
        return modules[size_t(module)]->getCornerIndex(cornerNumber);
    }
};

uint64_t mix(uint64_t h, uint32_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

} // namespace

int zuImpVertexTable::getCornerNumber(int c) const
{
    const int size = _geometryBuilder ? _geometryBuilder->getEntitySize() : 0;
    if (!_vertexGroup || size < 1 || c < 0) return -1;
    const int entity = _vertexGroup->getIndex(c / size);
    if (entity < 0) return -1;
    const long long number = (long long)entity * size + c % size;
    return number > INT32_MAX ? -1 : int(number);
}

void zuImpVertexTable::reindexVertices(zuImpGeometryModuleList* reindexing)
{
    if (_vertices || !_vertexGroup || !_geometryBuilder) return;
    const int size = _geometryBuilder->getEntitySize();
    const long long corners = (long long)_vertexGroup->getIndexCount() * size;
    if (size < 1 || corners < 1 || corners > INT32_MAX) return;
    const int n = int(corners);

    CornerKeys keys;
    for (int i = 0; reindexing && i < reindexing->getCount(); ++i)
        if (const zuImpGeometryModule* m = reindexing->get(i)) keys.modules.push_back(m);
    const int moduleCount = int(keys.modules.size());

    // The corner numbers and each corner's key in every module, corner by
    // corner.
    std::vector<int> numbers(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) numbers[size_t(c)] = getCornerNumber(c);
    const size_t stride = size_t(moduleCount);
    std::vector<int> values(size_t(n) * stride);
    for (int c = 0; c < n; ++c)
        for (int m = 0; m < moduleCount; ++m)
            values[size_t(c) * stride + size_t(m)] = keys.key(m, numbers[size_t(c)]);

    // Open addressing over the corners' key tuples: each slot holds the
    // first corner of one class (its output vertex), so the classes are
    // numbered in the order of their first corner.
    size_t capacity = 16;
    while (capacity < size_t(n) * 2) capacity <<= 1;
    std::vector<int> slots(capacity, -1);
    std::vector<int> classOf(static_cast<size_t>(n));
    auto vertices = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    auto reverse = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    reverse->setCount(n);
    int* out = reverse->getData();
    const size_t mask = capacity - 1;
    for (int c = 0; c < n; ++c) {
        uint64_t h = 0x84222325cbf29ce4ull;
        const int* key = values.data() + size_t(c) * stride;
        for (int m = 0; m < moduleCount; ++m) h = mix(h, uint32_t(key[m]));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        size_t at = size_t(h) & mask;
        for (;;) {
            const int first = slots[at];
            if (first < 0) {
                slots[at] = c;
                classOf[size_t(c)] = vertices->getCount();
                vertices->append(numbers[size_t(c)]);
                break;
            }
            const int* other = values.data() + size_t(first) * stride;
            if (std::equal(key, key + moduleCount, other)) {
                classOf[size_t(c)] = classOf[size_t(first)];
                break;
            }
            at = (at + 1) & mask;
        }
        out[c] = classOf[size_t(c)];
    }
    _vertices = vertices;
    _reverseIndices = reverse;
}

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
