/*
 * Implements the modules that carry a mesh's corner data and state, and the steps the geometry
 * builder calls on them. A module finds the value for a corner through its index list; value
 * modules add their component to the vertex format and later write one value per output vertex.
 * The shader module splits groups by shader, swaps each group's texture coordinate modules for the
 * ones its shader asks for, and passes layout, vertex data checks and decoration on to that
 * shader. Groups share module objects, so a change meant for one group is made in its module list,
 * not in the modules.
 */
#include <zuexp/zuImpGeometryBuilder2.h>
#include <zuexp/zuImpGeometryModule.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zuexp/zuImpVertexTable.h>

#include <algorithm>
#include <vector>

namespace Qel::Exp {

using Qel::Core::zuAdopt;

namespace {

// Writes one value per output vertex of the table: the value that the
// module's index names for the vertex's representative corner. Vertices
// whose index falls outside the values are left as they are.
template <class T, class Write>
void writePerVertex(const zuImpGeometryModule* module, zuImpVertexTable* table, const T* data, int count,
                    Write write)
{
    // The vertex list holds, for each output vertex, the one corner that stands for it. If vertex
    // 2 is represented by corner 5 and the module's index for corner 5 is 7, this calls write(2,
    // data[7]).
    const zuIntList* vertices = table ? table->getVertexList() : nullptr;
    if (!vertices || !data) return;
    for (int i = 0; i < vertices->getCount(); ++i) {
        const int index = module->getCornerIndex(vertices->get(i));
        if (index >= 0 && index < count) write(i, data[index]);
    }
}

// Entries past the count are refused by the setters (a growth the load's
// budget refused leaves the list as it was; the build stops on it).
template <class L> void resizeList(L* list, int n)
{
    if (list && n >= 0) (void)list->setCount(n);
}

// An index beyond the list changes nothing, so setCount() has to come before the entries are set.
template <class L, class V> void setListEntry(L* list, int i, const V& value)
{
    if (list && i >= 0 && i < list->getCount()) list->set(i, value);
}

void addComponent(zuVertexFormat* format, uint32_t component)
{
    // The bit is or-ed in so that components added by earlier modules stay in the format.
    if (format) *format = zuVertexFormat(format->get() | component);
}

// Replaces the set count held inside the format and leaves the other bits alone. The old count is
// cleared first, since or-ing 2 onto an existing 1 would give 3. Counts above 15 are cut to 15.
uint32_t withTextureSets(uint32_t format, int sets)
{
    sets = std::clamp(sets, 0, 15);
    return (format & ~uint32_t(zuVertexFormat::kTextureMask)) |
           (uint32_t(sets) << zuVertexFormat::kTextureShift);
}

} // namespace

// ---- base -------------------------------------------------------------------------------

zuSmartPointer<zuImpVertexGroupList> zuImpGeometryModule::buildGroups(zuImpGeometryBuilder2* /*builder*/,
                                                                      zuImpVertexGroup* group)
{
    // The default is not to split: the module joins the group's own list, and the null result
    // tells the builder to keep the group. A module that does not join is left out of the later
    // steps, because those go through the group's list.
    if (!group) return {};
    if (!group->getModuleList())
        group->setModuleList(zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr)));
    group->getModuleList()->append(this);
    return {};
}

zuSmartPointer<zuNode> zuImpGeometryModule::decorateGeometryNode(zuImpVertexTable* /*table*/, zuNode* current,
                                                                 zuAttrSet* /*attributes*/,
                                                                 zuNode* /*geometry*/)
{
    // Returning current unchanged means no wrapping; a null would make the builder drop the group.
    return zuSmartPointer<zuNode>(current);
}

// Starts a group with the same name and modules but without the entities, which the caller
// appends. The list is copied, not shared, because validateGroup() may later remove or insert
// modules for one group alone. Returns null if the copy was refused.
zuSmartPointer<zuImpVertexGroup> zuImpGeometryModule::createGroupAndCopyModules(zuImpVertexGroup* group,
                                                                                bool appendSelf)
{
    auto created = zuAdopt(zuImpVertexGroup::_instantiateFromPool(nullptr));
    auto modules = zuAdopt(zuImpGeometryModuleList::_instantiateFromPool(nullptr));
    if (group && group->getModuleList() && !modules->concatenate(group->getModuleList())) return {};
    if (appendSelf) modules->append(this);
    created->setModuleList(modules);
    if (group) created->setName(group->getName());
    return created;
}

// Undoes a split that produced a single part. If all entities use the same shader, the one
// remaining group hands its module and index lists to the original group, and list becomes null,
// which the builder reads as "keep the group". With two or more parts the list stays and replaces
// the group.
void zuImpGeometryModule::packGroups(zuSmartPointer<zuImpVertexGroupList>& list, zuImpVertexGroup* group)
{
    if (!list) return;
    // Runs backwards so that a removal does not shift the entries still to be visited.
    for (int i = list->getCount(); i-- > 0;)
        if (!list->get(i)) list->remove(i);
    if (list->getCount() == 1 && group) {
        zuImpVertexGroup* only = list->get(0);
        group->setModuleList(only->getModuleList());
        group->setIndexList(only->getIndexList());
        list = nullptr;
    }
}

// ---- value modules ----------------------------------------------------------------------

void zuImpGeometryPositions::configureVertexArray(zuImpVertexTable*, zuVertexFormat* format)
{
    addComponent(format, zuVertexFormat::kPosition);
}

void zuImpGeometryPositions::setVertexData(zuImpVertexTable* table, zuVertexArray* vertices)
{
    // The array's format must already contain positions, so configureVertexArray() has to run over
    // the same module list first. The other value modules depend on the same order.
    if (!vertices || !_positions) return;
    writePerVertex(this, table, _positions->getData(), _positions->getCount(),
                   [&](int i, const zuVec3f& p) { vertices->setPosition(i, p); });
}

void zuImpGeometryPositions::setCount(int n) { resizeList(_positions.get(), n); }

void zuImpGeometryPositions::setVertex(int i, const zuVec3f& p) { setListEntry(_positions.get(), i, p); }

void zuImpGeometryNormals::configureVertexArray(zuImpVertexTable*, zuVertexFormat* format)
{
    addComponent(format, zuVertexFormat::kNormal);
}

void zuImpGeometryNormals::setVertexData(zuImpVertexTable* table, zuVertexArray* vertices)
{
    if (!vertices || !_normals) return;
    writePerVertex(this, table, _normals->getData(), _normals->getCount(),
                   [&](int i, const zuVec3f& n) { vertices->setNormal(i, n); });
}

void zuImpGeometryNormals::setCount(int n) { resizeList(_normals.get(), n); }

void zuImpGeometryNormals::setNormal(int i, const zuVec3f& n) { setListEntry(_normals.get(), i, n); }

void zuImpGeometryVertexColors::configureVertexArray(zuImpVertexTable*, zuVertexFormat* format)
{
    addComponent(format, zuVertexFormat::kColor);
}

void zuImpGeometryVertexColors::setVertexData(zuImpVertexTable* table, zuVertexArray* vertices)
{
    if (!vertices || !_colors) return;
    writePerVertex(this, table, _colors->getData(), _colors->getCount(),
                   [&](int i, const zuVec4f& c) { vertices->setColor(i, c); });
}

// Looks at the listed corners, not at the whole colour table, so a translucent colour that none of
// them uses does not count. An alpha of 0.99 is enough for true, while exactly 1 is not. Corners
// whose index is out of range are passed over.
bool zuImpGeometryVertexColors::indicesHaveAlpha(const zuIntList* corners) const
{
    if (!corners || !_colors) return false;
    for (int i = 0; i < corners->getCount(); ++i) {
        const int index = getCornerIndex(corners->get(i));
        if (index >= 0 && index < _colors->getCount() && _colors->get(index).w < 1.0f) return true;
    }
    return false;
}

void zuImpGeometryVertexColors::setCount(int n) { resizeList(_colors.get(), n); }

void zuImpGeometryVertexColors::setVertexColor(int i, const zuVec4f& c) { setListEntry(_colors.get(), i, c); }

void zuImpGeometryTextureCoordinates::configureVertexArray(zuImpVertexTable*, zuVertexFormat* format)
{
    if (!format) return;
    // setVertexData() writes to the set numbered _position, so position 2 needs at least three
    // sets, 0 to 2.
    const int sets = std::max(format->getTextureSetCount() + 1, _position + 1);
    *format = zuVertexFormat(withTextureSets(format->get(), sets));
}

void zuImpGeometryTextureCoordinates::setVertexData(zuImpVertexTable* table, zuVertexArray* vertices)
{
    if (!vertices || !_uv) return;
    zuMatrix44f matrix;
    // The shader module's validateGroup() sets the shader builder on the modules it creates.
    // Without one, or without a matrix for this position, the coordinates are written unchanged.
    const bool transformed = _shaderBuilder && _shaderBuilder->getTextureCoordMatrix(_position, matrix);
    const int set = _position;
    writePerVertex(this, table, _uv->getData(), _uv->getCount(), [&](int i, const zuVec2f& uv) {
        if (!transformed) {
            vertices->setTextureCoord(set, i, uv);
            return;
        }
        // The pair is treated as a point with z 0, so a translation in the matrix applies, and the
        // resulting z is dropped. A shift of 0.5 in x takes (0.25, 1) to (0.75, 1).
        const zuVec3f p = matrix.transformPoint(zuVec3f(uv.x, uv.y, 0.f));
        vertices->setTextureCoord(set, i, zuVec2f(p.x, p.y));
    });
}

void zuImpGeometryTextureCoordinates::setCount(int n) { resizeList(_uv.get(), n); }

void zuImpGeometryTextureCoordinates::setTextureCoordinate(int i, const zuVec2f& uv)
{
    setListEntry(_uv.get(), i, uv);
}

// ---- flags ------------------------------------------------------------------------------

zuSmartPointer<zuNode> zuImpGeometryFlags::decorateGeometryNode(zuImpVertexTable*, zuNode* current,
                                                                zuAttrSet*, zuNode* geometry)
{
    // The flags go on the geometry itself and not on current, which may already be a wrapper
    // returned by an earlier module.
    if (geometry) {
        geometry->setFlags(zuNode::IS_COLLIDABLE, _collidable);
        geometry->setFlags(zuNode::IS_INVISIBLE, _invisible);
    }
    return zuSmartPointer<zuNode>(current);
}

// ---- shader assignment ------------------------------------------------------------------

void zuImpGeometryShaderModule::setCount(int n) { resizeList(_shaders.get(), n); }

void zuImpGeometryShaderModule::setShader(int i, zuImpShaderBuilder* shader)
{
    if (_shaders && i >= 0 && i < _shaders->getCount()) _shaders->set(i, shader);
}

int zuImpGeometryShaderModule::getEntityShaderIndex(const zuImpGeometryBuilder2* builder, int entity) const
{
    // An entity takes its shader from its first corner: entity 4 of size 3 looks up corner 12. The
    // other corners are not read, so indices that differ within an entity have no effect. A corner
    // number too large for an int gives -1, which means no shader.
    if (!builder || entity < 0) return -1;
    const long long corner = (long long)entity * builder->getEntitySize();
    return corner > INT32_MAX ? -1 : getCornerIndex(int(corner));
}

zuSmartPointer<zuImpVertexGroupList> zuImpGeometryShaderModule::buildGroups(zuImpGeometryBuilder2* builder,
                                                                            zuImpVertexGroup* group)
{
    // Without shaders the module does not join the group, so it takes no part in the later steps
    // for it.
    const int count = getShaderCount();
    if (count < 1 || !group) return {};
    // Slot 0: entities without shader; slot s + 1: shader s.
    std::vector<zuSmartPointer<zuImpVertexGroup>> slots(size_t(count) + 1);
    for (int i = 0; i < group->getIndexCount(); ++i) {
        const int entity = group->getIndex(i);
        int shader = getEntityShaderIndex(builder, entity);
        // An index past the last shader is reported, but the entity is kept and joins those
        // without a shader.
        if (shader >= count) {
            zuReportError("Shader index out of range (%d/%d) for geometry %s", shader, count,
                          builder ? builder->getName() : "");
            shader = -1;
        }
        if (shader < 0) shader = -1;
        zuSmartPointer<zuImpVertexGroup>& slot = slots[size_t(shader + 1)];
        // A slot's group is made on first use, with this module added so that getGroupShader() can
        // find it in the list later.
        if (!slot) slot = createGroupAndCopyModules(group, true);
        if (!slot) return {}; // the load's budget refused it
        slot->appendIndex(entity);
    }
    auto list = zuAdopt(zuImpVertexGroupList::_instantiateFromPool(nullptr));
    // The shaderless group comes first, then the shaders in index order. Slots that were not used
    // are null, and packGroups() takes them out.
    for (const auto& slot : slots) list->append(slot);
    packGroups(list, group);
    return list;
}

// The first entity can speak for the whole group because buildGroups() put entities with the same
// shader together. The result is null when the group is empty, has no shader, or no longer lists
// this module.
zuImpShaderBuilder* zuImpGeometryShaderModule::getGroupShader(zuImpVertexTable* table) const
{
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    if (!group || group->getIndexCount() < 1) return nullptr;
    if (!group->getModuleList() || group->getModuleList()->find(this) < 0) return nullptr;
    const int shader = getEntityShaderIndex(table->getGeometryBuilder(), group->getIndex(0));
    return (shader >= 0 && shader < getShaderCount()) ? getShader(shader) : nullptr;
}

void zuImpGeometryShaderModule::validateGroup(zuImpVertexTable* table)
{
    zuImpVertexGroup* group = table ? table->getVertexGroup() : nullptr;
    zuImpGeometryModuleList* modules = group ? group->getModuleList() : nullptr;
    if (!modules || modules->find(this) < 0) return;
    // The lookup needs this module in the group's list, so it has to come before the removal
    // further down.
    zuImpShaderBuilder* shader = getGroupShader(table);
    // Take the texture coordinate modules out, from the last to the first;
    // `removed` keeps them in list order.
    std::vector<zuSmartPointer<zuImpGeometryTextureCoordinates>> removed;
    for (int i = modules->getCount(); i-- > 0;)
        if (zuImpGeometryTextureCoordinates* t =
                zuImpGeometryTextureCoordinates::dynamicCast(modules->get(i))) {
            // The smart pointer is stored before the list lets go of the module, so the module
            // stays alive while the replacements are made from it.
            removed.insert(removed.begin(), zuSmartPointer<zuImpGeometryTextureCoordinates>(t));
            modules->remove(i);
        }
    if (!shader) {
        // A group without a shader ends up with neither texture coordinates nor this module, and
        // the later steps do not call it for that group.
        modules->removeByValue(this);
        return;
    }
    // The position is taken after the removals, which may have moved this module forward.
    // Inserting here puts the replacements ahead of it, so their texture sets are in the vertex
    // format before the shader configures it.
    const int at = modules->find(this);
    for (int k = 0; k < shader->getTextureCoordCount(); ++k) {
        const int uvSet = shader->getTextureCoordUVSet(k);
        if (uvSet < 0) continue;
        // The match stays in the removed list, so two shader coordinates may ask for the same set
        // and each gets its own module.
        auto match = std::find_if(removed.begin(), removed.end(),
                                  [&](const auto& t) { return t->getUVSetIndex() == uvSet; });
        if (match == removed.end()) {
            zuReportWarning("Shader \"%s\" is asking for texture coordinate set %d which is not found in the "
                            "geometry modules.",
                            shader->getName(), uvSet);
            continue;
        }
        // A new module is made because the old one may also belong to other groups, whose shaders
        // can want it at another position. It takes over the index and value lists but is
        // renumbered: if shader coordinate 0 asks for set 3, the module with set 3 yields one with
        // set index 0 and position 0.
        auto coordinates = zuAdopt(zuImpGeometryTextureCoordinates::_instantiateFromPool(nullptr));
        coordinates->setName((*match)->getName());
        coordinates->setWidth((*match)->getWidth());
        coordinates->setIndexList((*match)->getIndexList());
        coordinates->setUVList((*match)->getUVList());
        coordinates->setUVSetIndex(k);
        coordinates->setInternalPosition(k);
        coordinates->setShaderBuilder(shader);
        modules->insert(at, coordinates);
    }
}

void zuImpGeometryShaderModule::configureVertexArray(zuImpVertexTable* table, zuVertexFormat* format)
{
    if (zuImpShaderBuilder* shader = getGroupShader(table)) shader->configureVertexArray(table, format);
}

void zuImpGeometryShaderModule::validateVertexData(zuImpVertexTable* table, zuIndexArray* indices,
                                                   zuVertexArray* vertices)
{
    // The builder calls this after the vertices and indices are filled and before a node is made
    // from them. A group without a shader has nothing to check.
    if (zuImpShaderBuilder* shader = getGroupShader(table))
        shader->validateVertexData(table, indices, vertices);
}

zuSmartPointer<zuNode> zuImpGeometryShaderModule::decorateGeometryNode(zuImpVertexTable* table,
                                                                       zuNode* current, zuAttrSet* attributes,
                                                                       zuNode* /*geometry*/)
{
    zuImpShaderBuilder* shader = getGroupShader(table);
    if (!shader) return zuSmartPointer<zuNode>(current);
    // The shader gets its root before getSubGraph() is called, so the root is in place while the
    // subgraph is made.
    if (zuImpGeometryBuilder2* builder = table->getGeometryBuilder())
        shader->setRoot(builder->getSceneGraphBuilder());
    // The returned node becomes the current one for the modules that follow; a null makes the
    // builder drop the group.
    return shader->getSubGraph(table, attributes, current);
}

// The default width of 1 means one index entry for each corner; a width of 3 on triangles means
// one for each entity. A texture coordinate module left at set index -1 is not picked by
// validateGroup(), which skips negative set requests.
ZU_CLASS(zuImpGeometryModule, Qel::Core::zuNamedObject, ZU_ABSTRACT, ZU_FIELD(width).setDefault(1),
         ZU_FIELD(indices).created(), ZU_FIELD(position).runTime())
ZU_CLASS(zuImpGeometryModuleList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuImpGeometryPositions, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(positions).created())
ZU_CLASS(zuImpGeometryNormals, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(normals).created())
ZU_CLASS(zuImpGeometryVertexColors, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(colors).created())
ZU_CLASS(zuImpGeometryTextureCoordinates, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(uv).created(),
         ZU_FIELD(uvSetIndex).setDefault(-1), ZU_FIELD(shaderBuilder).runTime())
ZU_CLASS(zuImpGeometryFlags, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(collidable).setDefault(true),
         ZU_FIELD(invisible))
ZU_CLASS(zuImpGeometryShaderModule, zuImpGeometryModule, ZU_CONCRETE, ZU_FIELD(shaders).created())

} // namespace Qel::Exp
