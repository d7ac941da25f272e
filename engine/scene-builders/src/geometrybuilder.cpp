/*
 * Collects the tables of an imported mesh and turns them into geometry nodes. An importer sets
 * each count, fills the entries and calls validate, which queues the builder at the root;
 * delayedValidate then does the real work. It sorts the triangles into groups by shader, splits
 * them further for skinned meshes, and builds each group through its shader builder or directly
 * with buildGeometry. On the way reIndexTriangleGroup merges equal corners in a vertex table, from
 * which an indexed or non-indexed vertex array is filled. The _hasBones flag steers the later
 * steps, so it has to be settled before the first group is built.
 */
#include <zuexp/zuImpGeometryBuilder.h>
#include <zuexp/zuImpSceneGraphBuilder.h>

#include <algorithm>
#include <vector>

namespace Qel::Exp {

using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Sg::zuGeometry;

// ---- filling the tables -----------------------------------------------------------------

bool zuImpGeometryBuilder::setVerticesCount(int n)
{
    // Set the count before the entries: setVertex ignores an index outside the current count. The
    // result is false for a negative count or when the list refuses the size. The other tables
    // work the same way.
    return _vertexCache && n >= 0 && _vertexCache->setCount(n);
}

void zuImpGeometryBuilder::setVertex(int i, const zuVec3f& p)
{
    if (_vertexCache && i >= 0 && i < _vertexCache->getCount()) _vertexCache->set(i, p);
}

bool zuImpGeometryBuilder::setNormalCount(int n)
{
    // The flag is set whatever the count is. The build steps below test the number of normals in
    // the table instead.
    _hasNormals = true;
    return _normalCache && n >= 0 && _normalCache->setCount(n);
}

void zuImpGeometryBuilder::setNormal(int i, const zuVec3f& n)
{
    if (_normalCache && i >= 0 && i < _normalCache->getCount()) _normalCache->set(i, n);
}

bool zuImpGeometryBuilder::setVertexColorCount(int n)
{
    _hasColors = n > 0;
    return _colorCache && n >= 0 && _colorCache->setCount(n);
}

void zuImpGeometryBuilder::setVertexColor(int i, const zuVec4f& c)
{
    if (_colorCache && i >= 0 && i < _colorCache->getCount()) _colorCache->set(i, c);
}

bool zuImpGeometryBuilder::setUVSetCount(int n)
{
    _hasTextureCoord = n > 0;
    return _uvSets && n >= 0 && _uvSets->setCount(n);
}

bool zuImpGeometryBuilder::setTextureCoordCount(int set, int n)
{
    if (!_uvSets || set < 0 || set >= _uvSets->getCount() || n < 0) return false;
    // The list of a UV set is created on first use, so setUVSetCount has to run before this, and
    // setTextureCoord has no effect until this has run.
    if (!_uvSets->get(set)) _uvSets->set(set, zuAdopt(zuVec3fList::_instantiateFromPool(nullptr)));
    return _uvSets->get(set)->setCount(n);
}

int zuImpGeometryBuilder::getTextureCoordCount(int set) const
{
    const zuVec3fList* list = (_uvSets && set >= 0) ? _uvSets->get(set) : nullptr;
    return list ? list->getCount() : 0;
}

void zuImpGeometryBuilder::setTextureCoord(int set, int i, const zuVec3f& uv)
{
    zuVec3fList* list = (_uvSets && set >= 0) ? _uvSets->get(set) : nullptr;
    if (list && i >= 0 && i < list->getCount()) list->set(i, uv);
}

int zuImpGeometryBuilder::addTriangle(zuImpTriangle* triangle)
{
    // A result of -1 means that nothing was stored; otherwise the list's append result is passed
    // on.
    if (!triangle || !_triangleCache) return -1;
    return _triangleCache->append(triangle);
}

bool zuImpGeometryBuilder::setShaderCount(int n)
{
    if (n < 0) return false;
    // Shaders and transparency flags share one index, so both tables get the same length. A table
    // that does not exist does not count as a failure.
    return (!_shaders || _shaders->setCount(n)) && (!_transparency || _transparency->setCount(n));
}

void zuImpGeometryBuilder::setShader(int i, zuImpShaderBuilder* shader)
{
    if (_shaders && i >= 0 && i < _shaders->getCount()) _shaders->set(i, shader);
}

void zuImpGeometryBuilder::setTransparent(int i, bool on)
{
    if (_transparency && i >= 0 && i < _transparency->getCount()) _transparency->set(i, on);
}

bool zuImpGeometryBuilder::hasTextureCoordinate() const
{
    // Looks for actual coordinates, whereas _hasTextureCoord just says that a positive number of
    // sets was requested.
    for (int i = 0; _uvSets && i < _uvSets->getCount(); ++i)
        if (_uvSets->get(i) && _uvSets->get(i)->getCount() > 0) return true;
    return false;
}

void zuImpGeometryBuilder::setFlags(zuGeometry* geometry) const
{
    if (!geometry) return;
    geometry->setFlags(zuNode::IS_COLLIDABLE, _isCollidable);
    geometry->setFlags(zuNode::IS_INVISIBLE, _isInvisible);
}

// ---- index checks -----------------------------------------------------------------------

bool zuImpGeometryBuilder::uvAreOk(const zuImpTriangle* triangle) const
{
    const zuImpTriangleTextureCoordsList* records = triangle ? triangle->getUVIndices() : nullptr;
    // Texture coordinates are optional: a mesh without sets or a triangle without records passes.
    if (getUVSetCount() == 0 || !records || records->getCount() == 0) return true;
    for (int r = 0; r < records->getCount(); ++r) {
        const zuImpTriangleTextureCoords* record = records->get(r);
        if (!record) continue;
        // A set that has no list counts as 0 entries, so any index into it fails. With 4
        // coordinates, indices 0 to 3 pass and 4 fails.
        const int count = getTextureCoordCount(record->getUVSetIndex());
        for (int k = 0; k < 3; ++k)
            if (record->getIndex(k) < 0 || record->getIndex(k) >= count) return false;
    }
    return true;
}

bool zuImpGeometryBuilder::triangleIsValid(const zuImpTriangle* triangle) const
{
    if (!triangle) return false;
    const int positions = getVerticesCount();
    // Normal and colour indices are checked just when their table has entries, so a mesh without
    // normals may leave them unset. reIndexTriangleGroup indexes the raw arrays with these values
    // and depends on this check.
    const int normals = _normalCache ? _normalCache->getCount() : 0;
    const int colors = _colorCache ? _colorCache->getCount() : 0;
    for (int k = 0; k < 3; ++k) {
        if (triangle->getPointIndex(k) < 0 || triangle->getPointIndex(k) >= positions) return false;
        if (normals > 0 && (triangle->getNormalIndex(k) < 0 || triangle->getNormalIndex(k) >= normals))
            return false;
        if (colors > 0 && (triangle->getColorIndex(k) < 0 || triangle->getColorIndex(k) >= colors))
            return false;
    }
    return uvAreOk(triangle);
}

// ---- validation -------------------------------------------------------------------------

void zuImpGeometryBuilder::validate()
{
    if (!_root) {
        zuReportError("The scene builder should not be NULL.");
        return;
    }
    // The shaders receive the root now because they need it while building; the generic shader,
    // for example, takes its factory from there.
    for (int i = 0; i < getShaderCount(); ++i)
        if (zuImpShaderBuilder* shader = getShader(i)) shader->setRoot(_root);
    // Nothing is built yet. The root keeps this builder in its delayed list, and the node appears
    // once delayedValidate has run.
    _root->addDelayedTree(this);
}

bool zuImpGeometryBuilder::createMorvaneGraph()
{
    if (_hasBeenValidated) return true;
    return zuImpTreeBuilder::createMorvaneGraph();
}

void zuImpGeometryBuilder::delayedValidate()
{
    // Has to come before the groups are built, since reIndexTriangleGroup looks up displacements
    // for each corner.
    sortDisplacementMaps();
    preApplySkinTransformation();
    const int shaderCount = getShaderCount();
    // At least one regular slot exists even without shaders, so triangles with index 0 are not
    // reported as unshaded. With 2 shaders there are 3 slots: index 1 goes to slot 1, index 5 to
    // the extra slot 2.
    const int groupCount = std::max(1, shaderCount);
    // Triangle groups by shader index; triangles with another shader index
    // form a last group without shader.
    std::vector<zuSmartPointer<zuImpTriangleGroup>> groups(size_t(groupCount) + 1);
    int dropped = 0, unshaded = 0;
    for (int t = 0; t < getTriangleCount(); ++t) {
        const zuImpTriangle* triangle = _triangleCache->get(t);
        if (!triangleIsValid(triangle)) {
            ++dropped;
            continue;
        }
        int slot = triangle->getShaderIndex();
        if (slot < 0 || slot >= groupCount) {
            ++unshaded;
            slot = groupCount;
        }
        zuSmartPointer<zuImpTriangleGroup>& group = groups[size_t(slot)];
        // Groups are created on demand, so an unused shader leaves a null slot that the later
        // loops skip.
        if (!group) {
            group = zuAdopt(zuImpTriangleGroup::_instantiateFromPool(nullptr));
            group->setShaderIndex(slot < groupCount ? slot : kNoShaderIndex);
        }
        // The group stores the triangle's position in _triangleCache, not the triangle, so that
        // table must not change before the groups are built.
        group->addTriangle(t);
    }
    if (dropped > 0)
        zuReportWarning(
            "%d of %d triangles of geometry %s have indices outside their tables and are dropped.", dropped,
            getTriangleCount(), getName());
    if (unshaded > 0)
        zuReportWarning(
            "%d triangles of geometry %s have a shader index outside 0 to %d and are built without "
            "shader.",
            unshaded, getName(), groupCount - 1);

    if (_skin && _skin->getBoneCount() > zuImpSkin::kMaxBones)
        zuReportWarning(
            "The skin of geometry %s has %d bones; blend indices name at most %d. The geometry is "
            "built without skinning.",
            getName(), _skin->getBoneCount(), zuImpSkin::kMaxBones);
    // Settled before any geometry is built: buildGeometry picks the indexed path by this flag and
    // addVertexToVertexArray writes blend data by it.
    _hasBones = skinIsUsable();
    // One bone list per vertex. It is sized for unskinned meshes too, because it is handed to the
    // builders in either case, and stays without bones there.
    auto vertexBones = zuAdopt(zuIntListList::_instantiateFromPool(nullptr));
    if (!vertexBones->setCount(getVerticesCount())) return; // the load's budget refused it
    if (_hasBones) {
        // Bone lists, then every group split into groups of few bones.
        auto triangleBones = zuAdopt(zuIntListList::_instantiateFromPool(nullptr));
        if (!triangleBones->setCount(getTriangleCount())) return; // the load's budget refused it
        buildMatricesList(vertexBones, triangleBones);
        auto split = zuAdopt(zuImpTriangleGroupList::_instantiateFromPool(nullptr));
        std::vector<zuSmartPointer<zuImpTriangleGroup>> blended;
        for (const zuSmartPointer<zuImpTriangleGroup>& group : groups) {
            if (!group) continue;
            // The list is reused, so the pieces of the previous group must be cleared first or
            // they would be collected twice.
            split->truncate(0);
            buildBlendingGroups(vertexBones, triangleBones, group, split);
            for (int i = 0; i < split->getCount(); ++i) blended.push_back(split->get(i));
        }
        // From here on a group's position no longer tells its shader, since one group may have
        // become several. The loop below therefore asks the group for its shader index.
        groups = std::move(blended);
    }
    const int textureSets = shaderCount > 0 ? 1 : 0;

    auto attributes = zuAdopt(zuAttrSet::_instantiateFromPool(nullptr));
    attributes->setName(getName());
    for (const zuSmartPointer<zuImpTriangleGroup>& group : groups) {
        if (!group) continue;
        const int index = group->getShaderIndex();
        // Null for the group without shader, for index 0 when there are no shaders, and for an
        // empty entry in the shader table. Such groups are built directly.
        zuImpShaderBuilder* shader = (index >= 0 && index < shaderCount) ? getShader(index) : nullptr;
        zuSmartPointer<zuNode> node;
        if (shader)
            node = shader->getZUSubGraph(this, group, vertexBones);
        else
            node = buildGeometry(group, vertexBones, textureSets, false, nullptr);
        if (!node) continue;
        if (!node->hasName()) node->setName(getName());
        attributes->appendChild(node);
    }
    if (_hasBones) appendSkinAttributes(attributes);
    // When no group produced a node, _node is left empty instead of holding an attribute set
    // without children.
    _node =
        attributes->getChildCount() > 0 ? zuSmartPointer<zuNode>(attributes.get()) : zuSmartPointer<zuNode>();
}

// ---- geometry ---------------------------------------------------------------------------

zuSmartPointer<zuIntList> zuImpGeometryBuilder::reIndexTriangleGroup(zuImpInternalVertexTable& table,
                                                                     const zuImpTriangleGroup* group)
{
    // Returns one entry per triangle corner, naming the corner's vertex in the table's output
    // order, and fills the table as it goes. Two triangles that share an edge with equal
    // attributes give 6 entries and 4 vertices.
    auto out = zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    if (!group) return out;
    const int shaderIndex = group->getShaderIndex();
    const zuImpShaderBuilder* shader =
        (shaderIndex >= 0 && shaderIndex < getShaderCount()) ? getShader(shaderIndex) : nullptr;
    // Without a shader no texture coordinates are taken over, because the shader decides how many
    // there are and which UV set each one reads.
    const int textureCount = (_hasTextureCoord && shader) ? shader->getTextureCoordCount() : 0;
    std::vector<int> uvSetOf(static_cast<size_t>(textureCount));
    for (int i = 0; i < textureCount; ++i) uvSetOf[size_t(i)] = shader->getTextureCoordUVSet(i);
    const zuVec3f* normals =
        (_normalCache && _normalCache->getCount() > 0) ? _normalCache->getData() : nullptr;
    const zuVec4f* colors = (_colorCache && _colorCache->getCount() > 0) ? _colorCache->getData() : nullptr;

    std::vector<int> ids;
    ids.reserve(size_t(group->getCount()) * 3);
    table.reserve(group->getCount() * 3);
    std::vector<zuVec3f> coordinates(static_cast<size_t>(textureCount));
    const int targets = getMorphTargetCount();
    std::vector<zuVec3f> vertexDisplacements(static_cast<size_t>(targets));
    std::vector<zuVec3f> normalDisplacements(static_cast<size_t>(targets));
    for (int g = 0; g < group->getCount(); ++g) {
        const zuImpTriangle* triangle = _triangleCache ? _triangleCache->get(group->get(g)) : nullptr;
        // The index lookups below have no bounds checks of their own for normals and colours, so
        // the triangle is tested again here. A skipped triangle shortens the result by three
        // entries.
        if (!triangleIsValid(triangle)) continue;
        const zuImpTriangleTextureCoordsList* records = triangle->getUVIndices();
        // Records are matched to the shader's coordinates by position, so they are used just when
        // there is at least one for each coordinate.
        const bool hasRecords = records && records->getCount() >= textureCount;
        for (int k = 0; k < 3; ++k) {
            zuImpInternalVertexTable::Vertex v;
            v.positionIndex = triangle->getPointIndex(k);
            if (normals) v.normal = normals[triangle->getNormalIndex(k)];
            if (colors) v.color = colors[triangle->getColorIndex(k)];
            for (int i = 0; i < textureCount; ++i) {
                // This default stays in place when the record, the set or the index is missing, so
                // the corner is kept rather than dropped.
                coordinates[size_t(i)] = zuVec3f(0.f, 0.f, 1.f);
                const zuImpTriangleTextureCoords* record = hasRecords ? records->get(i) : nullptr;
                const zuVec3fList* set =
                    (record && uvSetOf[size_t(i)] >= 0 && uvSetOf[size_t(i)] < getUVSetCount())
                        ? _uvSets->get(uvSetOf[size_t(i)])
                        : nullptr;
                const int at = record ? record->getIndex(k) : -1;
                // uvAreOk tested the index against the set named in the record, but the set used
                // here comes from the shader and can be shorter. The bounds are therefore checked
                // once more.
                if (set && at >= 0 && at < set->getCount()) coordinates[size_t(i)] = set->get(at);
            }
            // The vertex just points into buffers shared by all corners. They are overwritten for
            // the next corner, so v must not be kept beyond findOrAdd.
            v.textureCoordinates = coordinates.data();
            v.textureCoordinateCount = textureCount;
            for (int t = 0; t < targets; ++t) {
                const zuImpMorphTarget* target = _morphTargetData->get(t);
                // The displacements are reset for each corner, so a target without a delta for it
                // contributes zero and not the previous corner's value.
                vertexDisplacements[size_t(t)] = normalDisplacements[size_t(t)] = zuVec3f(0.f, 0.f, 0.f);
                if (!target) continue;
                target->findVertexDelta(v.positionIndex, vertexDisplacements[size_t(t)]);
                target->findNormalDelta(triangle->getNormalIndex(k), normalDisplacements[size_t(t)]);
            }
            v.vertexDisplacement = vertexDisplacements.data();
            v.vertexDisplacementCount = targets;
            v.normalDisplacement = normalDisplacements.data();
            v.normalDisplacementCount = targets;
            ids.push_back(table.findOrAdd(v));
        }
    }
    // Empty when the load's budget refused the room (the build then fails
    // on the refusal).
    if (!table.buildReverseIndex() || !out->setCount(int(ids.size()))) return out;
    // The ids from findOrAdd are table ids, not output positions. The translation works after
    // buildReverseIndex, which is why it needs a second pass.
    for (size_t j = 0; j < ids.size(); ++j) out->set(int(j), table.getNewIndex(ids[j]));
    return out;
}

uint32_t zuImpGeometryBuilder::vertexFormat(int textureSetCount, bool colors, bool indexed) const
{
    const bool normals = _normalCache && _normalCache->getCount() > 0;
    // The caller can ask for a colour slot through colors even when the mesh has no colour table.
    const bool withColors = (_colorCache && _colorCache->getCount() > 0) || colors;
    int sets = 0;
    // An indexed array gets one texture set when the caller asks for none but the mesh has
    // coordinates; a non-indexed one takes the caller's number as it is. Asking for 0 on a
    // textured mesh thus gives 1 or 0 sets. The result is capped at 15.
    if (indexed)
        sets = textureSetCount > 0 ? textureSetCount : (_hasTextureCoord ? 1 : 0);
    else
        sets = std::max(0, textureSetCount);
    // A skin with too many bones gets no blend slots, in line with the warning in delayedValidate
    // that the geometry is built without skinning.
    const int blend = (_skin && _skin->getBoneCount() <= zuImpSkin::kMaxBones) ? getBlendSlotCount() : 0;
    return zuVertexFormat::make(true, normals, withColors, std::min(sets, 15), blend, blend);
}

bool zuImpGeometryBuilder::configureVertexArray(zuVertexArray* vertices, uint32_t format, unsigned count)
{
    // This is just a warning; the array is still configured, and buildIndexedGeometry moves to
    // 32-bit indices for large counts.
    if (count > unsigned(kMaxShortIndexedVertices))
        zuReportWarning("Vertex array in geometry %s has more than 64K vertices", getName());
    return vertices && vertices->configure(format, int(count));
}

void zuImpGeometryBuilder::addVertexToVertexArray(zuVertexArray* vertices, int& next,
                                                  const zuImpInternalVertexTable& table, int id,
                                                  const zuImpShaderBuilder* shader,
                                                  const zuIntListList* vertexBones) const
{
    // The caller's counter advances with each call, so vertices land in the order in which the
    // calls are made.
    const int i = next++;
    // The table stores just the index of the position; the point itself is read from _vertexCache.
    vertices->setPosition(i, _vertexCache->get(table.getPositionIndex(id)));
    if (_hasTextureCoord)
        for (int k = 0; k < table.getTextureCoordinateCount(id); ++k) {
            zuVec3f uv = table.getTextureCoordinate(id, k);
            zuMatrix44f matrix;
            // The shader's matrix acts on all three components, and z is dropped afterwards.
            // Cutting the coordinate to two components first would lose z's share in the result.
            if (shader && shader->getTextureCoordMatrix(k, matrix)) uv = matrix.transformPoint(uv);
            vertices->setTextureCoord(k, i, Qel::Math::zuVec2f(uv.x, uv.y));
        }
    if (_hasColors) vertices->setColor(i, table.getColor(id));
    if (_normalCache && _normalCache->getCount() > 0) vertices->setNormal(i, table.getNormal(id));
    if (_hasBones) setVertexBlendData(table.getPositionIndex(id), vertices, i, vertexBones);
}

zuSmartPointer<zuGeometry> zuImpGeometryBuilder::makeGeometryNode() const
{
    auto geometry = zuAdopt(zuGeometry::_instantiateFromPool(nullptr));
    setFlags(geometry);
    geometry->setTriggerState(true);
    geometry->setName(getName());
    return geometry;
}

zuSmartPointer<zuGeometry> zuImpGeometryBuilder::buildGeometry(const zuImpTriangleGroup* group,
                                                               const zuIntListList* vertexBones,
                                                               int textureSetCount, bool colors,
                                                               zuImpShaderBuilder* shader)
{
    // Skinned geometry takes the indexed path whatever _forceIndex says.
    if (_hasBones || _forceIndex)
        return buildIndexedGeometry(group, vertexBones, textureSetCount, colors, shader);
    return buildNonIndexedGeometry(group, vertexBones, textureSetCount, colors, shader);
}

zuSmartPointer<zuGeometry> zuImpGeometryBuilder::buildIndexedGeometry(const zuImpTriangleGroup* group,
                                                                      const zuIntListList* vertexBones,
                                                                      int textureSetCount, bool colors,
                                                                      zuImpShaderBuilder* shader)
{
    zuImpInternalVertexTable table(getVerticesCount());
    zuSmartPointer<zuIntList> corners = reIndexTriangleGroup(table, group);
    // Valid only after reIndexTriangleGroup has filled the table; before that the table holds no
    // vertices.
    const int count = table.getVertexCount();
    auto vertices = zuAdopt(zuVertexArray::_instantiateFromPool(nullptr));
    if (!configureVertexArray(vertices, vertexFormat(textureSetCount, colors, true), unsigned(count)))
        return {};
    int next = 0;
    // Writing in output order puts each vertex at the position that the corner list names, so the
    // corner values can serve directly as indices.
    for (int id : table.getOutputOrder())
        addVertexToVertexArray(vertices, next, table, id, shader, vertexBones);
    vertices->finish();
    // Indices above 16 bits when the vertices need them.
    const bool wide = count > kMaxShortIndexedVertices;
    zuSmartPointer<zuIndexArray> indices = zuAdopt(
        zuIndexArray::create(corners->getCount(), wide ? zuIndexArray::k32Bit : zuIndexArray::k16Bit));
    if (!indices) return {};
    for (int i = 0; i < corners->getCount(); ++i) indices->set(i, uint32_t(corners->get(i)));
    // Morphing meshes get a different node built from the same arrays. No corner list is passed
    // here because the array has one entry per table vertex.
    if (getMorphTargetCount() > 0)
        return makeMorphNode(vertices, indices, corners->getCount() / 3, table, nullptr);
    auto attr = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
    attr->setVertexArray(vertices);
    attr->setIndexArray(indices);
    // Three corners make a triangle, so 36 corners are drawn as 12 primitives.
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, corners->getCount() / 3, 0);
    zuSmartPointer<zuGeometry> geometry = makeGeometryNode();
    geometry->addGeometryAttr(attr);
    return geometry;
}

zuSmartPointer<zuGeometry> zuImpGeometryBuilder::buildNonIndexedGeometry(const zuImpTriangleGroup* group,
                                                                         const zuIntListList* vertexBones,
                                                                         int textureSetCount, bool colors,
                                                                         zuImpShaderBuilder* shader)
{
    zuImpInternalVertexTable table(getVerticesCount());
    zuSmartPointer<zuIntList> corners = reIndexTriangleGroup(table, group);
    // The array gets one vertex per corner, shared or not, so its size comes from the corner list
    // and not from the table.
    const int count = corners->getCount();
    auto vertices = zuAdopt(zuVertexArray::_instantiateFromPool(nullptr));
    if (!configureVertexArray(vertices, vertexFormat(textureSetCount, colors, false), unsigned(count)))
        return {};
    const std::vector<int>& order = table.getOutputOrder();
    int next = 0;
    // Each corner holds an output position, and order turns it back into the table id that the
    // call expects. Corners 0 1 2 0 2 3 write six vertices from a table of four.
    for (int i = 0; i < count; ++i)
        addVertexToVertexArray(vertices, next, table, order[size_t(corners->get(i))], shader, vertexBones);
    vertices->finish();
    // The corner list goes along because the vertices here follow the corners, while the
    // displacements are held per table vertex.
    if (getMorphTargetCount() > 0) return makeMorphNode(vertices, nullptr, count / 3, table, corners);
    auto attr = zuAdopt(zuGeometryAttr::_instantiateFromPool(nullptr));
    attr->setVertexArray(vertices);
    attr->setPrimitive(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES, count / 3, 0);
    zuSmartPointer<zuGeometry> geometry = makeGeometryNode();
    geometry->addGeometryAttr(attr);
    return geometry;
}

// Geometry is collidable and morphs with Bezier interpolation unless an importer changes these
// fields.
ZU_CLASS(zuImpGeometryBuilder, zuImpTreeBuilder, ZU_CONCRETE, ZU_FIELD(vertexCache).created(),
         ZU_FIELD(normalCache).created(), ZU_FIELD(uvSets).created(), ZU_FIELD(colorCache).created(),
         ZU_FIELD(shaders).created(), ZU_FIELD(transparency).created(), ZU_FIELD(triangleCache).created(),
         ZU_FIELD(skin), ZU_FIELD(maxMatricesPerTriangle).setDefault(256),
         ZU_FIELD(maxMatricesPerVertex).setDefault(4), ZU_FIELD(hasBones), ZU_FIELD(forceIndex),
         ZU_FIELD(hasTextureCoord), ZU_FIELD(hasNormals), ZU_FIELD(hasColors), ZU_FIELD(morphTargetCount),
         ZU_FIELD(morphTargetData), ZU_FIELD(morphUseBezierInterpolation).setDefault(true),
         ZU_FIELD(isCollidable).setDefault(true), ZU_FIELD(isInvisible))

} // namespace Qel::Exp
