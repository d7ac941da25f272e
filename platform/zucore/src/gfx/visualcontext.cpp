// Capability managers and the recording visual context.
#include <zucore/zuVisualContext.h>
#include <zucore/zuAttr.h>
#include <zucore/zuNamedObject.h>

#include <cstring>
#include <map>
#include <vector>

namespace Qel::Gfx {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuGeometryAttr;

// ---- capability managers ---------------------------------------------------------------------

int zuCapabilityManager::query(int q, int fallback) const
{
    // Only an index outside the table gives the fallback. A capability inside it that was never
    // set answers its stored value, 0 after setDefaults, and not the fallback.
    return (q >= 0 && q < kCapabilityCount) ? _values[q] : fallback;
}

void zuCapabilityManager::setCapability(int q, int v)
{
    // An index outside the table is ignored without a report.
    if (q >= 0 && q < kCapabilityCount) _values[q] = v;
}

void zuCapabilityManager::setDefaults()
{
    // Clearing first makes each capability not named below read as 0, and drops values set earlier
    // through setCapability.
    std::memset(_values, 0, sizeof _values);
    _values[kMaxTextureSize] = 4096;
    _values[kMaxLights] = 8;
    _values[kMaxClipPlanes] = 6;
    _values[kVertexBlending] = 4;
    _values[kMaxVertexBlendMatrices] = 4;
    _values[kRenderToTexture] = 1;
    _values[kStencilBits] = 8;
    _values[kTextureStages] = 4;
    _values[kMaxVertexShaderConstants] = 96;
    _values[kMaxPrimitiveCount] = 0xFFFFF;
    _values[kMaxIndex] = 0xFFFFF;
    _values[kVertexShaders] = 110;
    _values[kPixelShaders] = 110;
    _values[kDot3] = 1;
    _values[kMipMapGeneration] = 1;
    _values[kCubeTextures] = 1;
}

// ---- visual context ---------------------------------------------------------------------------

struct zuVisualContext::Impl {
    std::vector<std::string> log;
    std::map<int, std::vector<std::string>> lists;
    // Handles start at 1 because 0 in recording means that no list is open.
    int nextList = 1;
    int recording = 0;
    int draws = 0;
    // One entry per exact type and unit. The smart pointer keeps the attribute alive while it
    // counts as applied, and a later apply of the same pair replaces it.
    std::map<std::pair<const zuMetaObject*, int>, zuSmartPointer<zuObject>> applied;
};

// Creates the state on first use, even from const getters. After userDeallocateFields the next
// call therefore starts again with an empty log, no lists and no applied attributes.
zuVisualContext::Impl* zuVisualContext::impl() const
{
    if (!_impl) _impl = new Impl;
    return _impl;
}

void zuVisualContext::userDeallocateFields()
{
    delete _impl;
    // Null lets the destructor delete again without harm and lets impl() build a new state.
    _impl = nullptr;
}

zuVisualContext::~zuVisualContext()
{
    delete _impl;
    _impl = nullptr;
}

void zuVisualContext::record(const std::string& line)
{
    Impl* i = impl();
    i->log.push_back(line);
    // While a list is open the line goes to both places, so recorded commands also show in the
    // log.
    if (i->recording) i->lists[i->recording].push_back(line);
}

std::string zuVisualContext::getLog() const
{
    std::string s;
    for (const std::string& l : impl()->log) s += l + "\n";
    return s;
}

void zuVisualContext::clearLog() { impl()->log.clear(); }

// Writes one line whatever the flags. With no flag set it is just "clear"; with colour and depth
// it reads like "clear color=0 0 0 1 depth=1".
void zuVisualContext::clear(int flags)
{
    std::string line = "clear";
    char buf[128];
    if (flags & kClearColor) {
        std::snprintf(buf, sizeof buf, " color=%g %g %g %g", double(_clearColor.x), double(_clearColor.y),
                      double(_clearColor.z), double(_clearColor.w));
        line += buf;
    }
    if (flags & kClearDepth) {
        std::snprintf(buf, sizeof buf, " depth=%g", double(_clearDepth));
        line += buf;
    }
    if (flags & kClearStencil) line += " stencil";
    record(line);
}

int zuVisualContext::newRenderList()
{
    Impl* i = impl();
    // The counter only grows, so the handle of a deleted list is not given out again.
    int h = i->nextList++;
    // The subscript alone inserts an empty list, which makes the handle valid before anything is
    // recorded.
    i->lists[h];
    return h;
}

bool zuVisualContext::beginRenderList(int h)
{
    Impl* i = impl();
    // Recordings do not nest, and the handle must come from newRenderList.
    if (i->recording || !i->lists.count(h)) return false;
    // Recording into a used list replaces its content.
    i->lists[h].clear();
    i->recording = h;
    // The markers go straight to the log and not through record, so a list never holds its own
    // begin and end lines.
    i->log.push_back("begin list " + std::to_string(h));
    return true;
}

bool zuVisualContext::endRenderList()
{
    Impl* i = impl();
    if (!i->recording) return false;
    i->log.push_back("end list " + std::to_string(i->recording));
    i->recording = 0;
    return true;
}

bool zuVisualContext::deleteRenderList(int h)
{
    Impl* i = impl();
    // Deleting the open list is refused, since record would bring it back through its subscript.
    if (h == i->recording) return false;
    return i->lists.erase(h) > 0;
}

bool zuVisualContext::isRenderList(int h) const { return impl()->lists.count(h) > 0; }
int zuVisualContext::getRecordingRenderList() const { return impl()->recording; }

bool zuVisualContext::callRenderList(int h)
{
    Impl* i = impl();
    auto it = i->lists.find(h);
    // The open list cannot call itself: each replayed line would be appended to the list being
    // replayed.
    if (it == i->lists.end() || h == i->recording) return false;
    // Going through record flattens nested calls. If list 2 is open while list 1 holding "draw" is
    // called, list 2 stores "call list 1" and "  draw". It keeps those lines even if list 1 is
    // recorded again, and calling list 2 indents them by two more spaces.
    record("call list " + std::to_string(h));
    const std::vector<std::string> lines = it->second; // a list may call others
    for (const std::string& l : lines) record("  " + l);
    return true;
}

namespace {
// Gives only the type and name of a referenced object, so describe does not descend into it and
// reference cycles cannot make it loop.
std::string refText(const zuObject* o)
{
    if (!o) return "null";
    std::string s = o->getType()->getName();
    if (const auto* n = zuNamedObject::dynamicCast(o); n && n->hasName())
        s += std::string("(\"") + n->getName() + "\")";
    return s;
}
} // namespace

std::string zuVisualContext::describe(const zuObject* o)
{
    if (!o) return "null";
    std::string s = o->getType()->getName();
    // The unit is put in front for attributes, which is why the field loop passes over "_unit".
    if (const auto* a = zuAttr::dynamicCast(o)) s += " unit=" + std::to_string(a->getUnit());
    const zuMetaObject* m = o->getType();
    for (int k = 0; k < m->getMetaFieldCount(); ++k) {
        const zuMetaField* f = m->getIndexedMetaField(k);
        if (!f->isPersistent() || f->getKind() == zuFieldKind::RawRef ||
            f->getKind() == zuFieldKind::MemoryRef)
            continue;
        if (std::strcmp(f->getName(), "_unit") == 0) continue;
        s += " ";
        s += f->getName();
        s += "=";
        if (f->isReference()) {
            for (int j = 0; j < f->getArrayCount(); ++j) s += (j ? "," : "") + refText(f->getObject(o, j));
        } else if (f->getKind() == zuFieldKind::String) {
            s += std::string("\"") + f->getString(o) + "\"";
        } else {
            std::string v = f->getAsText(o);
            // Spaces separate the fields of a line, so those inside a value become commas: "0 0 1"
            // is written as "0,0,1".
            for (char& c : v)
                if (c == ' ') c = ',';
            s += v;
        }
    }
    return s;
}

void zuVisualContext::applyAttr(const zuAttr* attr)
{
    if (!attr) return;
    // The cast is needed because the map holds non-const objects; getAppliedAttr hands them out as
    // const again.
    impl()->applied[{attr->getType(), attr->getUnit()}] = const_cast<zuAttr*>(attr);
    record("apply " + describe(attr));
}

const zuAttr* zuVisualContext::getAppliedAttr(const zuMetaObject* type, int unit) const
{
    // The lookup is by exact type, so an attribute of a derived type is not found under its base
    // type.
    auto it = impl()->applied.find({type, unit});
    return it == impl()->applied.end() ? nullptr : static_cast<const zuAttr*>(it->second.get());
}

void zuVisualContext::drawGeometry(const zuGeometryAttr* g)
{
    if (!g) return;
    ++impl()->draws;
    zuMetaEnum* e = getZU_GFX_DRAWMetaEnum();
    // A primitive type without a name in the enum gives null here and is printed as "?".
    const char* type = e->getEnumName(g->getPrimitiveType());
    char buf[256];
    // A line longer than the buffer is cut off, not overrun.
    std::snprintf(buf, sizeof buf, "draw %s %s primitives=%d offset=%d vertices=%d format=0x%x indices=%d",
                  g->getType()->getName(), type ? type : "?", g->getPrimitiveCount(), g->getStartOffset(),
                  g->getVertexCount(), g->getVertexFormat(),
                  g->getIndexArray() ? g->getIndexArray()->getCount() : 0);
    record(buf);
}

int zuVisualContext::getDrawCount() const { return impl()->draws; }

ZU_CLASS(zuCapabilityManager, zuObject, ZU_CONCRETE, ZU_FIELD(values))
ZU_CLASS(zuGenericCapabilityManager, zuCapabilityManager, ZU_CONCRETE)
int zuVisualContextCapabilityManager::query(int q, int fallback) const
{
    // The context's manager may be this very object. The test against this below then reads the
    // own table, where forwarding would recurse without end.
    const zuCapabilityManager* own = _visualContext ? _visualContext->getCapabilityManager() : nullptr;
    return own && own != this ? own->query(q, fallback) : zuCapabilityManager::query(q, fallback);
}

ZU_CLASS(zuVisualContextCapabilityManager, zuCapabilityManager, ZU_CONCRETE,
         ZU_FIELD(visualContext).runTime())
ZU_CLASS(zuVisualContext, zuObject, ZU_CONCRETE, ZU_FIELD(capabilities).created(),
         ZU_FIELD(width).setDefault(640), ZU_FIELD(height).setDefault(480),
         ZU_FIELD(clearColor).setDefaultElements({0.0f, 0.0f, 0.0f, 1.0f}),
         ZU_FIELD(clearDepth).setDefault(1.0f))

} // namespace Qel::Gfx
