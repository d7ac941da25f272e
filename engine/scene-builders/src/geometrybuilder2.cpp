/*
 * Turns indexed mesh data held by a list of modules into a scene node, with one subtree for each
 * group of entities that is drawn together. validate() just queues the builder with its root; the
 * work happens in delayedValidate(). There the modules first split the entities into groups, then
 * each group gets its own vertex table, vertex array, index array and node, and its modules wrap
 * that node with their state. From the split on, the group's module list drives the steps instead
 * of the builder's own, because modules may change it. Long steps poll buildStopped() and give up
 * early.
 */
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <zusg/zuVertexArrayHelper.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace Qel::Exp {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuGeometry;

// ---- set-up -----------------------------------------------------------------------------

void zuImpGeometryBuilder2::validate()
{
    if (!_root) {
        zuReportError("The scene builder should not be NULL.");
        return;
    }
    _root->addDelayedTree(this);
}

bool zuImpGeometryBuilder2::createMorvaneGraph()
{
    // A builder that is already validated reports success at once, so a repeated call does not
    // build the tree again.
    if (_hasBeenValidated) return true;
    return zuImpTreeBuilder::createMorvaneGraph();
}

// Sizes the module's index list from the current entity size and count, so both must be set before
// modules are appended. Each index entry serves getWidth() consecutive corners: four triangles
// have 12 corners, which makes 12 entries at width 1 and 4 entries at width 3. Returns -1 when the
// module is not added.
int zuImpGeometryBuilder2::appendModule(zuImpGeometryModule* module)
{
    if (!module || !_modules) return -1;
    // The product is taken in 64 bits because two ordinary ints can overflow: 3 corners times
    // 1,000,000,000 entities exceeds INT_MAX. A negative product counts as no corners.
    const long long corners = std::max(0LL, (long long)_entitySize * (long long)_entityCount);
    const long long count = std::min<long long>(corners / module->getWidth(), INT_MAX);
    if (!module->getIndexList()) module->setIndexList(zuAdopt(zuIntList::_instantiateFromPool(nullptr)));
    if (!module->getIndexList()->setCount(int(count))) return -1; // the load's budget refused it
    return _modules->append(module);
}

// Passing the last result plus one continues a search; a negative start means the beginning of the
// list. The result is -1 when no module fits.
int zuImpGeometryBuilder2::getModuleIndex(const zuImpGeometryModuleList* list, zuMetaObject* type, int start)
{
    if (!list || !type) return -1;
    for (int i = std::max(0, start); i < list->getCount(); ++i)
        if (const zuImpGeometryModule* m = list->get(i); m && m->isOfType(type)) return i;
    return -1;
}

// The result list is made on the first match, so callers get a null pointer, not an empty list,
// when no module fits.
zuSmartPointer<zuImpGeometryModuleList>
zuImpGeometryBuilder2::getModuleList(const zuImpGeometryModuleList* list, zuMetaObject* type)
{
    if (!list || !type) return {};
    zuSmartPointer<zuImpGeometryModuleList> out;
    for (int i = 0; i < list->getCount(); ++i)
        if (zuImpGeometryModule* m = list->get(i); m && m->isOfType(type)) {
            if (!out) out = zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr));
            out->append(m);
        }
    return out;
}

Qel::Gfx::ZU_GFX_DRAW zuImpGeometryBuilder2::getDrawPrimitive() const
{
    switch (_entitySize) {
    case 1: return Qel::Gfx::ZU_GFX_DRAW_POINTS;
    case 2: return Qel::Gfx::ZU_GFX_DRAW_LINES;
    case 3: return Qel::Gfx::ZU_GFX_DRAW_TRIANGLES;
    // Other sizes, such as 4, fall back to points; createGeometryNode() then counts corners
    // instead of entities.
    default:
        zuReportWarning("Unable to handle this primitive type, using points.");
        return Qel::Gfx::ZU_GFX_DRAW_POINTS;
    }
}

// ---- index checks -----------------------------------------------------------------------

bool zuImpGeometryBuilder2::entityIsValid(int entity) const
{
    // An entity covers _entitySize consecutive corners: entity 2 of size 3 has corners 6 to 8. Its
    // last corner must still fit an int.
    if (entity < 0 || entity >= _entityCount || _entitySize < 1) return false;
    const long long first = (long long)entity * _entitySize;
    if (first + _entitySize - 1 > INT_MAX) return false;
    for (int i = 0; _modules && i < _modules->getCount(); ++i) {
        const zuImpGeometryModule* m = _modules->get(i);
        if (!m) continue;
        // The shader index itself is not range checked here, because the shader module's
        // buildGroups() moves entities with an out of range index to its shaderless slot.
        if (zuImpGeometryShaderModule::dynamicCast(m)) {
            // Only the entity's first corner is read: its entry must exist.
            if (first / m->getWidth() >= m->getIndexCount()) return false;
            continue;
        }
        const int values = m->getValueCount();
        // With a negative value count there is no range to check against, so this module cannot
        // reject the entity.
        if (values < 0) continue;
        for (int k = 0; k < _entitySize; ++k) {
            // At width 3 the corners 6, 7 and 8 share entry 2; at width 1 they read entries 6, 7
            // and 8.
            const long long entry = (first + k) / m->getWidth();
            if (entry >= m->getIndexCount()) return false;
            const int value = m->getIndex(int(entry));
            if (value < 0 || value >= values) return false;
        }
    }
    return true;
}

// ---- building ---------------------------------------------------------------------------

zuSmartPointer<zuImpVertexGroupList> zuImpGeometryBuilder2::buildGroups()
{
    // Begins with one group of all valid entities and an empty module list, then lets each module
    // refine the groups in turn, so a part made by one module can be split further by the next.
    // The result is null when the load stopped or a list could not grow, and delayedValidate()
    // treats that as having no groups.
    auto initial = zuAdopt(zuImpVertexGroup::_instantiateFromPool(nullptr));
    initial->setName(getName());
    initial->setModuleList(zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr)));
    int dropped = 0;
    for (int e = 0; e < _entityCount; ++e) {
        if (e % zuImpSceneGraphBuilder::kStepsPerStopCheck == 0 && buildStopped()) return {};
        if (entityIsValid(e))
            initial->appendIndex(e);
        else
            ++dropped;
    }
    if (dropped > 0)
        zuReportWarning("%d of %d entities of geometry %s have indices outside their tables and are dropped.",
                        dropped, _entityCount, getName());
    auto groups = zuAdopt(zuImpVertexGroupList::_instantiateFromPool(nullptr));
    groups->append(initial);
    for (int i = 0; _modules && i < _modules->getCount(); ++i) {
        zuImpGeometryModule* module = _modules->get(i);
        if (!module) continue;
        if (buildStopped()) return {};
        auto next = zuAdopt(zuImpVertexGroupList::_instantiateFromPool(nullptr));
        for (int g = 0; g < groups->getCount(); ++g) {
            zuImpVertexGroup* group = groups->get(g);
            // A null split means the module kept the group whole, perhaps after changing its lists
            // in place, so the same group moves on to the next round. Otherwise the returned
            // groups replace it.
            zuSmartPointer<zuImpVertexGroupList> split = module->buildGroups(this, group);
            if (split ? !next->concatenate(split) : next->append(group) < 0)
                return {}; // refused: the build stops
        }
        groups = next;
    }
    return groups;
}

void zuImpGeometryBuilder2::validateVertexGroup(zuImpVertexTable* table)
{
    // Lets the modules settle the group's module list before any vertex data is laid out;
    // configureVertexArray() and the later steps read the settled list.
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    if (!group || !group->getModuleList()) return;
    // A copy: a module may take modules out of the group or put new ones in.
    auto modules = zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr));
    if (!modules->concatenate(group->getModuleList())) return; // refused: the build stops
    for (int i = 0; i < modules->getCount(); ++i)
        if (zuImpGeometryModule* m = modules->get(i)) m->validateGroup(table);
}

zuSmartPointer<zuVertexArray> zuImpGeometryBuilder2::configureVertexArray(zuImpVertexTable* table)
{
    // The modules add their components to one format in turn, so list order matters to a module
    // that looks at what is already there, as the texture coordinate module does.
    zuVertexFormat format(0);
    zuImpGeometryModuleList* modules = table->getVertexGroup()->getModuleList();
    for (int i = 0; modules && i < modules->getCount(); ++i)
        if (zuImpGeometryModule* m = modules->get(i)) m->configureVertexArray(table, &format);
    const int count = table->getVertexCount();
    // This is a warning and not a failure, since createGeometryNode() switches to 32 bit indices
    // for such an array.
    if (count > kMaxShortIndexedVertices)
        zuReportWarning("Vertex array in geometry %s has more than 64K vertices", getName());
    auto vertices = zuAdopt(zuVertexArray::_instantiateFromPool(nullptr));
    if (!vertices->configure(format.get(), count)) return {}; // the load's budget refused it
    return vertices;
}

namespace {

// Every node of exact class zuGeometry below `root` (and `root` itself),
// walked without recursion.
void deindexGeometries(zuNode* root)
{
    if (!root) return;
    auto helper = zuAdopt(Qel::Sg::zuVertexArrayHelper::_instantiateFromPool(nullptr));
    zuMetaObject* geometryType = zuGeometry::getClassMetaSafe();
    std::vector<zuNode*> pending{root};
    std::vector<zuNode*> seen;
    while (!pending.empty()) {
        zuNode* node = pending.back();
        pending.pop_back();
        // A node reachable through several parents is pushed more than once; this check deindexes
        // it a single time and also ends the walk on a cycle.
        if (std::find(seen.begin(), seen.end(), node) != seen.end()) continue;
        seen.push_back(node);
        // The exact type is compared, so classes derived from zuGeometry are left as they are.
        if (node->getType() == geometryType) helper->deindex(static_cast<zuGeometry*>(node));
        if (zuGroup* group = zuGroup::dynamicCast(node))
            for (int i = 0; i < group->getChildCount(); ++i)
                if (zuNode* child = group->getChild(i)) pending.push_back(child);
    }
}

} // namespace

zuSmartPointer<zuNode> zuImpGeometryBuilder2::createGeometryNode(zuImpVertexTable* table,
                                                                 zuVertexArray* vertices)
{
    // The reverse list maps each corner to its output vertex: if corners 0 and 4 share vertex 0,
    // entries 0 and 4 are both 0.
    const zuIntList* reverse = table->getReverseList();
    const int corners = reverse ? reverse->getCount() : 0;
    // The index width follows the vertex count, not the corner count: 90,000 corners over 20,000
    // vertices still use 16 bits.
    const bool wide = vertices && vertices->getVertexCount() > kMaxShortIndexedVertices;
    zuSmartPointer<zuIndexArray> indices =
        zuAdopt(zuIndexArray::create(corners, wide ? zuIndexArray::k32Bit : zuIndexArray::k16Bit));
    if (!indices) return {};
    if (uint32_t* wideData = indices->getData32())
        for (int i = 0; i < corners; ++i) wideData[i] = uint32_t(reverse->get(i));
    else if (uint16_t* shortData = indices->getData16())
        for (int i = 0; i < corners; ++i) shortData[i] = uint16_t(reverse->get(i));

    zuImpGeometryModuleList* modules = table->getVertexGroup()->getModuleList();
    const int moduleCount = modules ? modules->getCount() : 0;
    for (int i = 0; i < moduleCount; ++i)
        if (zuImpGeometryModule* m = modules->get(i)) m->validateVertexData(table, indices, vertices);
    zuSmartPointer<zuNode> node;
    // The last module in the list that returns a node wins, and the modules before it are not
    // asked. If none does, a plain zuGeometry is built below.
    for (int i = moduleCount; i-- > 0 && !node;)
        if (zuImpGeometryModule* m = modules->get(i)) node = m->createGeometryNode(table, indices, vertices);
    if (!node) {
        // Five triangles get a count of 5, while five entities of the unsupported size 4 come out
        // as 20 points.
        const Qel::Gfx::ZU_GFX_DRAW primitive = getDrawPrimitive();
        // Points draw every corner; lines and triangles one per entity.
        const int count =
            (_entitySize >= 1 && _entitySize <= 3) ? table->getVertexGroup()->getIndexCount() : corners;
        auto attr = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
        attr->setVertexArray(vertices);
        attr->setIndexArray(indices);
        attr->setPrimitive(primitive, count, 0);
        auto geometry = zuAdopt(zuGeometry::_instantiateFromPool(nullptr));
        geometry->setName(getName());
        geometry->setTriggerState(true);
        geometry->addGeometryAttr(attr);
        node = geometry;
    }
    // The pass walks the whole subtree because a module may have returned a group of geometries
    // instead of a single one.
    if (!_forceIndex && !buildStopped()) deindexGeometries(node);
    return node;
}

// Builds the chain from the inside out: attributes holds the geometry, and each module may wrap
// the current node and return the new outermost one. Every module gets the same attributes node,
// however many wrappers there are by then. A null from one module drops the whole group.
zuSmartPointer<zuNode> zuImpGeometryBuilder2::decorateNode(zuImpVertexTable* table, zuNode* geometry)
{
    auto attributes = zuAdopt(zuAttrSet::_instantiateFromPool(nullptr));
    attributes->setName(getName());
    attributes->setTriggerState(false);
    if (geometry) attributes->appendChild(geometry);
    insertBackFace(attributes);
    insertLightingState(attributes);
    zuSmartPointer<zuNode> current(attributes.get());
    zuImpGeometryModuleList* modules = table->getVertexGroup()->getModuleList();
    for (int i = 0; modules && i < modules->getCount(); ++i) {
        zuImpGeometryModule* m = modules->get(i);
        if (!m) continue;
        current = m->decorateGeometryNode(table, current, attributes, geometry);
        if (!current) return {};
    }
    // The shadow goes in last so that it receives the fully decorated node.
    if (_shadow) return insertShadow(current, geometry);
    return current;
}

void zuImpGeometryBuilder2::delayedValidate()
{
    auto reindexing = zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr));
    for (int i = 0; _modules && i < _modules->getCount(); ++i)
        if (zuImpGeometryModule* m = _modules->get(i); m && m->reindexCompareIndices()) reindexing->append(m);
    auto top = zuAdopt(zuGroup::_instantiateFromPool(nullptr));
    top->setName(getName());
    zuSmartPointer<zuImpVertexGroupList> groups = buildGroups();
    // A build whose load stopped makes nothing more of the geometry: each
    // long step below looks at it as it goes.
    for (int g = 0; groups && g < groups->getCount() && !buildStopped(); ++g) {
        zuImpVertexGroup* group = groups->get(g);
        // A group without corners is skipped; the groups after it are built.
        if (!group || (long long)group->getIndexCount() * _entitySize <= 0) continue;
        auto table = zuAdopt(zuImpVertexTable::_instantiateFromPool(nullptr));
        table->setGeometryBuilder(this);
        table->setVertexGroup(group);
        // The order of these steps is fixed: the modules must settle the group's list before the
        // layout, the array needs the table's vertex count, and values can be written only once
        // the array is configured.
        validateVertexGroup(table);
        table->reindexVertices(reindexing);
        if (!table->isReindexed() || buildStopped()) continue;
        zuSmartPointer<zuVertexArray> vertices = configureVertexArray(table);
        if (!vertices) continue;
        zuImpGeometryModuleList* modules = group->getModuleList();
        for (int i = 0; modules && i < modules->getCount() && !buildStopped(); ++i)
            if (zuImpGeometryModule* m = modules->get(i)) m->setVertexData(table, vertices);
        if (buildStopped()) continue;
        vertices->finish();
        zuSmartPointer<zuNode> node = createGeometryNode(table, vertices);
        if (!node || buildStopped()) continue;
        zuSmartPointer<zuNode> decorated = decorateNode(table, node);
        if (decorated) top->appendChild(decorated);
    }
    // Groups completed before a stop are kept. Without any child the builder's node is null, not
    // an empty group.
    _node = top->getChildCount() > 0 ? zuSmartPointer<zuNode>(top.get()) : zuSmartPointer<zuNode>();
}

// With the default entity size of 3 the geometry is drawn as triangles.
ZU_CLASS(zuImpGeometryBuilder2, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(entityCount),
         ZU_FIELD(entitySize).setDefault(3), ZU_FIELD(modules).created(), ZU_FIELD(forceIndex))
ZU_CLASS(zuImpGeometryBuilder2List, Qel::Core::zuObjectList, ZU_CONCRETE)

} // namespace Qel::Exp
