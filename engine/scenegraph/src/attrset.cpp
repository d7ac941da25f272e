/*
 * Carries resets, matrix transforms, triangle counts and render list handling from sets and
 * geometries down to their attributes and lights. A geometry's render list belongs to its geometry
 * set, which keeps the handle and the context, with -1 for no list. Skinned geometry is kept out
 * of render lists, since recorded vertices could not follow the skeleton. Changing flags or
 * loading passes the allowed usage on to the geometry set, while createRenderList does the
 * recording itself.
 */
#include <zusg/zuAttrSet.h>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuGeometryAttr2;
using Qel::Gfx::zuVertexFormat;

namespace {
// Blend weights in a vertex format mean the vertices follow a skeleton.
bool isSkinned(const zuAttr* a)
{
    // The exact type match is what makes the static cast valid. The class meta is tested for null
    // first, so that an absent one never matches.
    if (zuGeometryAttr2::getClassMeta() && a->getType() == zuGeometryAttr2::getClassMeta() &&
        static_cast<const zuGeometryAttr2*>(a)->getVertexData(zuGeometryAttr2::kBlendWeightData))
        return true;
    // The other geometry type shows its weights in the vertex format bits instead of in a separate
    // data stream.
    const zuGeometryAttr* g = zuGeometryAttr::dynamicCast(a);
    return g && (g->getVertexFormat() & zuVertexFormat::kWeightMask);
}
} // namespace

// ---- zuAttrSet ----------------------------------------------------------------------

void zuAttrSet::reset()
{
    for (int i = 0, n = getAttrCount(); i < n; ++i)
        if (zuAttr* a = getAttr(i)) a->reset();
}

// ---- zuGeometry ---------------------------------------------------------------------

int zuGeometry::getRenderListHandle() const { return _geoSet ? _geoSet->getRenderListHandle() : -1; }

bool zuGeometry::hasSkinnedAttr() const
{
    // One skinned attribute is enough to rule out the whole geometry, because a list records all
    // its attributes together.
    for (int i = 0, n = getAttrCount(); i < n; ++i)
        if (zuAttr* a = getAttr(i); a && isSkinned(a)) return true;
    return false;
}

// Derives the usage from the flags. Skinned geometry gets none whatever the flags say, and when
// both flags are set, the one that deletes the original wins.
void zuGeometry::updateRenderListUsage()
{
    if (!_geoSet) return;
    int usage = USAGE_NONE;
    if (!hasSkinnedAttr()) {
        if (_flags & USE_RENDER_LIST_DELETE_ORIGINAL)
            usage = USAGE_RENDER_LIST_DELETE_ORIGINAL;
        else if (_flags & USE_RENDER_LIST)
            usage = USAGE_RENDER_LIST;
    }
    _geoSet->setUsage(usage);
}

void zuGeometry::setFlags(int flags)
{
    // The base class stores the flags first, because the usage is worked out from the stored
    // value.
    zuAttrSet::setFlags(flags);
    updateRenderListUsage();
}

void zuGeometry::setFlags(int flags, bool on)
{
    zuAttrSet::setFlags(flags, on);
    updateRenderListUsage();
}

void zuGeometry::postFileRead()
{
    zuAttrSet::postFileRead();
    updateRenderListUsage();
}

bool zuGeometry::createRenderList(zuVisualContext* vc)
{
    // An existing list counts as success, even without a context, and is not recorded again.
    if (getRenderListHandle() != -1) return true;
    // The skin test is repeated here because this method can be called directly, without regard to
    // the flags.
    if (!vc || !_geoSet || hasSkinnedAttr()) return false;
    int handle = vc->newRenderList();
    if (handle < 0) return false;
    bool ok = vc->beginRenderList(handle);
    if (ok) {
        for (int i = 0, n = getAttrCount(); i < n; ++i)
            if (zuAttr* a = getAttr(i)) a->draw(vc);
        ok = vc->endRenderList();
    }
    if (!ok) {
        // A handle was already reserved, so it is given back when beginning or ending the list
        // fails; the geometry set never learns of it.
        vc->deleteRenderList(handle);
        return false;
    }
    // The geometry set holds the list (and its context) from now on.
    _geoSet->adoptRenderList(handle, vc);
    return true;
}

void zuGeometry::deleteRenderList(zuVisualContext* vc)
{
    int handle = getRenderListHandle();
    // A geometry without a geometry set also reports -1, so past this line _geoSet is not null.
    if (handle == -1) return;
    if (vc && vc != _geoSet->getRenderListContext()) vc->deleteRenderList(handle);
    // A deleted list is never drawn again: createRenderList rebuilds.
    _geoSet->adoptRenderList(-1, nullptr);
}

unsigned int zuGeometry::getTotalTriangles() const
{
    // The sum is signed and wide because a strip's vertex count minus twice its strips can be
    // negative before it is checked.
    long long total = 0;
    for (int i = 0, n = getAttrCount(); i < n; ++i) {
        const zuGeometryAttr* g = zuGeometryAttr::dynamicCast(getAttr(i));
        if (!g) continue;
        if (g->getPrimitiveType() == 3)
            total += g->getPrimitiveCount() > 0 ? g->getPrimitiveCount() : 0;
        else if (g->getPrimitiveType() == 4) {
            // Strips: their vertices minus twice their count (without a
            // length array, every vertex from the start offset on).
            long long vertices = g->getUsedVertexCount();
            if (!g->getPrimitiveLengths() || g->getPrimitiveLengths()->getCount() == 0)
                vertices =
                    (long long)(g->getIndexArray() ? g->getIndexArray()->getCount() : g->getVertexCount()) -
                    g->getStartOffset();
            // Each strip has two triangles fewer than vertices. Two strips of 5 and 4 vertices
            // give 9 - 4 = 5 triangles; without lengths, 10 indexes from offset 2 in one strip
            // give 8 - 2 = 6.
            long long t = vertices - 2LL * g->getPrimitiveCount();
            if (t > 0) total += t;
        }
    }
    return unsigned(total);
}

void zuGeometry::updateUsageFlags(unsigned int flags, bool on)
{
    for (int i = 0, n = getAttrCount(); i < n; ++i) {
        const zuGeometryAttr* g = zuGeometryAttr::dynamicCast(getAttr(i));
        Qel::Gfx::zuVertexArray* va = g ? g->getVertexArray() : nullptr;
        if (!va) continue;
        unsigned usage = unsigned(va->getUsage());
        // Setting or clearing bits twice has no further effect, so a vertex array shared by
        // several attributes comes out right. Other usage bits are kept.
        va->setUsage(int(on ? (usage | flags) : (usage & ~flags)));
    }
}

void zuGeometry::transform(const zuMatrix44f& m)
{
    for (int i = 0, n = getAttrCount(); i < n; ++i) {
        zuGeometryAttr* g = zuGeometryAttr::dynamicCast(getAttr(i));
        // Vertices with blend weights are left alone, because they get their place from the
        // skeleton.
        if (g && !(g->getVertexFormat() & zuVertexFormat::kWeightMask)) g->transformVertices(m);
    }
}

void zuGeometry::reset()
{
    zuAttrSet::reset();
    if (_geoSet) _geoSet->reset();
}

void zuGeometry::zezRegisterUser()
{
    // A geometry is drawn unless switched off: the inherited trigger's
    // default becomes true.
    zuMetaObject* meta = getClassMeta();
    int index = meta->getMetaFieldIndex("_trigger");
    if (index < 0) return;
    // The field is copied before its default is changed, so that the base class, which declares
    // the trigger, keeps its own default.
    zuSmartPointer<Qel::Core::zuMetaField> copy =
        Qel::Core::zuAdopt(meta->getIndexedMetaField(index)->createCopy());
    copy->setDefault(true);
    meta->validateAndSetMetaField(index, copy);
}

// ---- lights ---------------------------------------------------------------------------

void zuLightSet::transform(const zuMatrix44f& m)
{
    for (int i = 0, n = getLightCount(); i < n; ++i) {
        if (zuLightAttr* l = getLight(i)) {
            // The position moves as a point and takes the translation; the direction turns as a
            // vector and does not.
            l->setPosition(m.transformPoint(l->getPosition()));
            l->setDirection(m.transformVector(l->getDirection()));
        }
    }
}

void zuLightSet::reset()
{
    for (int i = 0, n = getLightCount(); i < n; ++i)
        if (zuLightAttr* l = getLight(i)) l->reset();
}

// Looks from the node itself upward, so the nearest light state set with a usable light wins. Only
// the first parent is followed at each level, and a null node gives null.
zuLightAttr* zuLightStateSet::findFirstActiveLight(zuNode* node)
{
    for (; node; node = node->getParent(0)) {
        if (zuLightStateSet* s = zuLightStateSet::dynamicCast(node)) {
            for (int i = 0, n = s->getLightStateAttrCount(); i < n; ++i) {
                zuLightStateAttr* e = s->getLightStateAttr(i);
                // An entry must be both enabled and have a light; otherwise the search goes on to
                // the next entry and then to the parent.
                if (e && e->getEnabled() && e->getLight()) return e->getLight();
            }
        }
    }
    return nullptr;
}

void zuLightStateSet::reset()
{
    for (int i = 0, n = getLightStateAttrCount(); i < n; ++i)
        if (zuLightStateAttr* e = getLightStateAttr(i)) e->reset();
}

ZU_CLASS(zuAttrSet, zuGroup, ZU_CONCRETE, ZU_FIELD(attributes).created(), ZU_FIELD(trigger))
ZU_CLASS(zuOverrideAttrSet, zuAttrSet, ZU_CONCRETE)
ZU_CLASS(zuNonRefCountedAttrSetList, Qel::Core::zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuGeometry, zuAttrSet, ZU_CONCRETE | ZU_USER_HOOK, ZU_FIELD(renderList).runTime(),
         ZU_FIELD(geoSet).created().runTime())
ZU_CLASS(zuGeometryList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuLightSet, zuNode, ZU_CONCRETE, ZU_FIELD(lights).created())
ZU_CLASS(zuLightStateSet, zuGroup, ZU_CONCRETE, ZU_FIELD(lightEnables).created())

} // namespace Qel::Sg
