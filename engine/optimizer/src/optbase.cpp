/*
 * Runs optimization passes over graphs and infos, and fills a pass's fields from a section of a
 * script. run() sets the load context that isStopped() consults, then calls apply() on a graph or
 * applyInfo() on one info or on those of the file. Scenes and animation databases go through
 * default functions that take a graph out, ask canOptimize(), apply the pass and store the
 * resulting root. Configuration walks the object's fields, looks each up by name, parses and
 * range-checks the text, and leaves the field unchanged when the text is refused.
 */
#include <zuopt/zuIterateField.h>
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOptBase.h>
#include <zuopt/zuOptInterface.h>

#include <zucore/zuLoadContext.h>
#include <zucore/zuRegistry.h>
#include <zusg/zuSkin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuFieldKind;

// ---- zuOptConfiguration ------------------------------------------------------

zuMemoryPool* zuOptConfiguration::getCreationMemoryPool(const zuOptBase*) const
{
    return zuMemoryPool::getDefaultPool();
}

// ---- zuOptBase ---------------------------------------------------------------

zuMemoryPool* zuOptBase::getCreationMemoryPool() const
{
    return _configuration ? _configuration->getCreationMemoryPool(this) : zuMemoryPool::getDefaultPool();
}

// An info that is neither a scene nor an animation database answers false, which counts as a
// failure. applyToInfos() filters such infos out through canOptimize() first; run() with a given
// info does not.
bool zuOptBase::applyInfo(zuInfo* info)
{
    if (zuSceneInfo* scene = zuSceneInfo::dynamicCast(info)) return defaultApplySceneInfo(scene, this);
    if (auto* database = Qel::Sg::zuAnimationDatabase::dynamicCast(info))
        return defaultApplyAnimationDatabase(database, this);
    return false;
}

// The helper returns true for a graph that holds neither a segment nor a dynamic node, so its
// answer is used without negation.
bool zuOptBase::canOptimize(zuNode* root) { return hasSegmentOrDynamic(root); }

// A database is accepted as a whole, because its skins are tested one by one when the pass is
// applied. A scene is judged by its graph.
bool zuOptBase::canOptimize(zuInfo* info)
{
    if (zuSceneInfo* scene = zuSceneInfo::dynamicCast(info)) return canOptimize(scene->getSceneGraph());
    return Qel::Sg::zuAnimationDatabase::dynamicCast(info) != nullptr;
}

// Having no interface or no file counts as success, since there is nothing to do. Skipped infos do
// not affect the result, and a failing one makes it false without stopping the walk.
bool zuOptBase::applyToInfos()
{
    if (!_optInterface || !_optInterface->getFile()) return true;
    Qel::Core::zuInfoList* infos = _optInterface->getFile()->getInfoList();
    bool result = true;
    // A pass may add infos as it goes: the list is walked by index, its
    // count read at every step.
    for (int i = 0; infos && i < infos->getCount(); ++i) {
        zuSmartPointer<zuInfo> info(infos->get(i));
        if (!info || _optInterface->infoIsDisabled(info) || !canOptimize(info.get())) continue;
        if (!applyInfo(info)) result = false;
    }
    return result;
}

bool zuOptBase::autoConfigure(int section)
{
    // The result carries no verdict on the script: a refused text ends as a warning and the field
    // keeps its value.
    configureFromRegistry(this, _registry, _optInterface, section, getFieldRanges(), getOwnKeys());
    return true;
}

bool zuOptBase::isStopped() const
{
    if (_optInterface && _optInterface->getOptCancelState()) return true;
    return _runLoad && _runLoad->stopped();
}

// Puts `load` in place for the duration of one call and then restores the previous context, so a
// run nested inside another on the same pass gives the outer one its context back.
template <class Apply> bool zuOptBase::runFor(Qel::Core::zuLoadContext* load, Apply apply)
{
    Qel::Core::zuLoadContext* const outer = _runLoad;
    _runLoad = load;
    const bool result = apply();
    _runLoad = outer;
    return result;
}

// A null info stands for the whole file: the pass then goes through the info list.
bool zuOptBase::run(zuInfo* info, Qel::Core::zuLoadContext* load)
{
    return runFor(load, [&] { return info ? applyInfo(info) : applyToInfos(); });
}

// The root is passed by reference because a pass may replace it; the caller must go on with the
// pointer it holds afterwards.
bool zuOptBase::run(zuSmartPointer<zuNode>& root, Qel::Core::zuLoadContext* load)
{
    return runFor(load, [&] { return apply(root); });
}

bool zuOptBase::configureFromScript(int section)
{
    // Fields are filled first, so configure() works with the values just read. Its answer alone is
    // returned.
    autoConfigure(section);
    return configure(section);
}

void zuOptBase::warnKey(int section, const char* key, const char* what)
{
    const char* sectionName = _registry ? _registry->getSectionName(section) : nullptr;
    std::string value;
    // The key may be written with or without a leading underscore; the second lookup runs when the
    // plain spelling is absent. If neither is found, the warning leaves out the " = " and the
    // text.
    const bool given =
        _registry && (_registry->getValue(section, key, value, "", false) ||
                      _registry->getValue(section, ("_" + std::string(key)).c_str(), value, "", false));
    const std::string where = sectionName && *sectionName ? "[" + std::string(sectionName) + "] " : "";
    warn("%s%s%s%s %s\n", where.c_str(), key, given ? " = " : "", value.c_str(), what);
}

// Changes `out` only when it returns true. An absent key returns false silently, while an unusable
// text also prints a warning, which `instead` completes by telling what the pass does without the
// value.
bool zuOptBase::readScriptNumber(int section, const char* key, float& out, const zuFieldRange& range,
                                 const char* instead)
{
    std::string text;
    if (!_registry || !_registry->getValue(section, key, text, "", false)) return false;
    double d = 0;
    // Finiteness is tested after narrowing: 1e300 is a finite double but becomes infinite as a
    // float, so it is refused.
    const bool number = zuRegistry::parseNumber(text.c_str(), d) && std::isfinite(float(d));
    // The range is checked against the float that would be stored. A range that must lie above 0
    // therefore refuses 1e-60, which rounds to 0.
    if (number && range.holds(double(float(d)))) {
        out = float(d);
        return true;
    }
    const std::string what = "is not " + (number ? range.describe(false) : std::string("a finite number")) +
                             "; " + getType()->getName() + " " + instead;
    warnKey(section, key, what.c_str());
    return false;
}

namespace {
enum class GraphTest { SegmentOrDynamic, Segment, Dynamic };

// Walks the graph in pre-order and answers whether a node fails the test.
zuNode* findRefusedNode(zuNode* root, GraphTest test)
{
    // An empty graph has no node to refuse, so hasSegmentOrDynamic() accepts it and apply() can be
    // handed an empty root.
    if (!root) return nullptr;
    zuMetaObject* segment = Qel::Sg::zuSegment::getClassMetaSafe();
    zuSmartPointer<zuIterateGraph> it = zuAdopt(zuIterateGraph::_instantiate());
    for (zuNode* n = it->begin(root); n; n = it->getNext()) {
        bool isSegment = n->isOfType(segment);
        bool isDynamic = (n->getFlags() & zuNode::IS_DYNAMIC) != 0;
        // Each half is switched off by the test that asks solely for the other, and the combined
        // test keeps both. The first match in the walk is returned as a borrowed pointer, so the
        // graph must outlive its use.
        if ((test != GraphTest::Dynamic && isSegment) || (test != GraphTest::Segment && isDynamic)) return n;
    }
    return nullptr;
}
} // namespace

// Returns true when the graph has neither kind of node, and otherwise prints the reason for the
// first one found. A node that is both is reported as a segment, which is tested first.
bool zuOptBase::hasSegmentOrDynamic(zuNode* root)
{
    zuNode* refused = findRefusedNode(root, GraphTest::SegmentOrDynamic);
    if (!refused) return true;
    if (refused->isOfType(Qel::Sg::zuSegment::getClassMetaSafe()))
        printf("The optimization doesn't support zuSegment\n");
    else
        printf("The optimization doesn't support the IS_DYNAMIC flag\n");
    return false;
}

// Unlike hasSegmentOrDynamic(), this and hasDynamicNode() return true when such a node is found,
// and they print nothing themselves.
bool zuOptBase::hasSegmentNode(zuNode* root) { return findRefusedNode(root, GraphTest::Segment) != nullptr; }

bool zuOptBase::hasDynamicNode(zuNode* root) { return findRefusedNode(root, GraphTest::Dynamic) != nullptr; }

bool defaultApplySceneInfo(zuSceneInfo* info, zuOptBase* pass)
{
    if (!info || !pass) return false;
    zuSmartPointer<zuNode> root(info->getSceneGraph());
    // applyToInfos() has asked this already, but run() with a given info arrives here unchecked. A
    // refused scene keeps its graph and answers false.
    if (!pass->canOptimize(root.get())) return false;
    bool result = pass->apply(root);
    // Stored even after a failed apply(), because the pass may have replaced the root before it
    // gave up.
    info->setSceneGraph(root);
    return result;
}

bool defaultApplyAnimationDatabase(Qel::Sg::zuAnimationDatabase* database, zuOptBase* pass)
{
    if (!database || !pass) return false;
    Qel::Sg::zuSkinList* skins = database->getSkinList();
    bool result = true;
    for (int i = 0; skins && i < skins->getCount(); ++i) {
        zuSmartPointer<Qel::Sg::zuSkin> skin(skins->get(i));
        if (!skin) continue;
        zuSmartPointer<zuNode> root(skin->getSkinnedGraph());
        // A skin without a graph, or with one the pass refuses, is passed over and does not make
        // the result false, unlike a refused scene.
        if (!root || !pass->canOptimize(root.get())) continue;
        if (!pass->apply(root)) result = false;
        skin->setSkinnedGraph(root);
    }
    return result;
}

// ---- reading fields from a script section -------------------------------------

namespace {
void echo(zuInterfaced* out, const char* format, const char* key, const std::string& value)
{
    if (out) out->printf(format, key, value.c_str());
}

void warnLine(zuInterfaced* out, const std::string& line)
{
    // The line contains text from the script, so it is passed as an argument; used as the format
    // itself, a percent sign in it would be interpreted.
    if (out)
        out->warn("%s", line.c_str());
    else
        std::printf("warning: %s", line.c_str());
}

// A key whose text does not fit its field: a warning names the section,
// the key, the text and what is wrong with it ("is not a whole number");
// the field keeps its value.
bool refuseKey(zuInterfaced* out, std::vector<std::string>* refused, const zuRegistry* registry, int section,
               const char* key, const std::string& text, const std::string& verdict, const zuObject* object,
               const std::string& kept)
{
    const char* sectionName = registry->getSectionName(section);
    // For a field holding 4 and the text "abc", the line reads "[section] count = abc is not a
    // whole number; Type keeps 4", with the actual section, key and class names.
    std::string line = "[" + std::string(sectionName ? sectionName : "") + "] " + key + " = " + text + " " +
                       verdict + "; " + object->getType()->getName() + " keeps " + kept + "\n";
    // With a list, the caller decides later whether the line is printed at all; without one it
    // goes out at once.
    if (refused)
        refused->push_back(std::move(line));
    else
        warnLine(out, line);
    // True means that the key was present and dealt with, not that the field changed. It keeps
    // configureFromRegistry() from trying the other spelling of the key.
    return true;
}

// A text that is not what the field takes ("a whole number").
bool refuseText(zuInterfaced* out, std::vector<std::string>* refused, const zuRegistry* registry, int section,
                const char* key, const std::string& text, const char* wanted, const zuObject* object,
                const std::string& kept)
{
    return refuseKey(out, refused, registry, section, key, text, std::string("is not ") + wanted, object,
                     kept);
}

// A whole number beyond what its field's type holds: said as out of range,
// with the values the field takes (its range within the type's).
bool refuseOutOfRange(zuInterfaced* out, std::vector<std::string>* refused, const zuRegistry* registry,
                      int section, const char* key, const std::string& text, const zuFieldRange* range,
                      double typeLowest, double typeHighest, const zuObject* object, const std::string& kept)
{
    zuFieldRange within = zuFieldRange::between(key, typeLowest, typeHighest);
    if (range) {
        // Narrows the field's range to what the type can hold. A lowest value of 1 with no upper
        // limit on an Int field is described as 1 to 2147483647.
        within.lowest = std::max(range->lowest, typeLowest);
        within.highest = std::min(range->highest, typeHighest);
        // An excluded lower end matters only while that end is still in force. A range above -1 on
        // an unsigned field becomes one from 0, and 0 itself is allowed.
        within.aboveLowest = range->aboveLowest && range->lowest >= typeLowest;
    }
    return refuseKey(out, refused, registry, section, key, text,
                     "is out of range (" + within.describe(true) + ")", object, kept);
}

// Whether the text is a whole number as the registry reads one (decimal,
// hexadecimal or octal, with a sign), of any size; its value, held at the
// ends of 64 bits, in `v`.
bool readWholeNumber(const std::string& text, long long& v)
{
    char* end = nullptr;
    v = std::strtoll(text.c_str(), &end, 0);
    // Empty text fails because nothing was consumed, and "12x" fails because characters remain
    // after the number.
    return end != text.c_str() && *end == 0;
}

std::string numberText(double v)
{
    char buffer[32];
    // Six significant digits hide the noise of widening a float: a stored 0.1 is shown as 0.1.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// Whether a number is a member of the enumeration (any number is, for an
// enumeration without members).
bool isEnumValue(const Qel::Core::zuMetaEnum* names, int value)
{
    return !names || names->getCount() == 0 || names->getEnumName(value) != nullptr;
}

// The kinds of field that scripts set; a key for a field of any other kind
// is never read.
bool readFromScripts(zuMetaField* field)
{
    switch (field->getKind()) {
    case zuFieldKind::Enum:
    case zuFieldKind::Int:
    case zuFieldKind::UnsignedInt:
    case zuFieldKind::Float:
    case zuFieldKind::Bool:
    case zuFieldKind::String: return true;
    // The configuration code writes a class pointer into a RawRef field, so raw references of
    // other sorts are left out.
    case zuFieldKind::RawRef: return zuIsClassField(field);
    default: return false;
    }
}
} // namespace

// Returns false when the field cannot be set from a script or the key is absent, which lets the
// caller try another spelling. Returns true once the key is found, even if its text is refused.
// The echo and the warning use the key exactly as it was looked up.
bool configureFieldFromRegistry(const zuRegistry* registry, zuInterfaced* out, const char* key, int section,
                                zuMetaField* field, zuObject* object, std::vector<std::string>* refused,
                                const zuFieldRange* range)
{
    if (!registry || !key || !field || !object || (field->getFlags() & zuMetaField::kReadOnly)) return false;
    if (!readFromScripts(field)) return false;
    void* at = field->getValueAddress(object);
    std::string text;
    if (!registry->getValue(section, key, text, "", false)) return false;
    switch (field->getKind()) {
    case zuFieldKind::Enum: {
        // A member name of the field's enum, or a number.
        int v = 0;
        Qel::Core::zuMetaEnum* names = field->getMetaEnum();
        const bool named = names && names->getEnumValue(text.c_str(), v) == Qel::Core::kSuccess;
        // A name is tried before a number. A number must belong to a member unless the enumeration
        // has none, and the range, if given, applies to names as well.
        if ((!named && !zuRegistry::parseInt(text.c_str(), v)) || (!named && !isEnumValue(names, v)) ||
            (range && !range->holds(v)))
            return refuseText(out, refused, registry, section, key, text, "a name or number of its values",
                              object, std::to_string(*static_cast<int32_t*>(at)));
        *static_cast<int32_t*>(at) = v;
        if (out) out->printf("(%s:%d) ", key, v);
        return true;
    }
    case zuFieldKind::Int: {
        int v = 0;
        long long wide = 0;
        // A text that parseInt() refuses but that still reads as a whole number, such as
        // 3000000000, is too large for the field and is reported as out of range. "12x" fails both
        // readings and is reported by the next test as not a whole number.
        if (!zuRegistry::parseInt(text.c_str(), v) && readWholeNumber(text, wide))
            return refuseOutOfRange(out, refused, registry, section, key, text, range, INT32_MIN, INT32_MAX,
                                    object, std::to_string(*static_cast<int32_t*>(at)));
        if (!zuRegistry::parseInt(text.c_str(), v))
            return refuseText(out, refused, registry, section, key, text, "a whole number", object,
                              std::to_string(*static_cast<int32_t*>(at)));
        if (range && !range->holds(v))
            return refuseText(out, refused, registry, section, key, text, range->describe(true).c_str(),
                              object, std::to_string(*static_cast<int32_t*>(at)));
        *static_cast<int32_t*>(at) = v;
        if (out) out->printf("(%s:%d) ", key, v);
        return true;
    }
    case zuFieldKind::UnsignedInt: {
        // Read as the registry reads whole numbers: at most INT32_MAX.
        int v = 0;
        long long wide = 0;
        if (!zuRegistry::parseInt(text.c_str(), v) && readWholeNumber(text, wide))
            return refuseOutOfRange(out, refused, registry, section, key, text, range, 0, INT32_MAX, object,
                                    std::to_string(*static_cast<uint32_t*>(at)));
        if (!zuRegistry::parseInt(text.c_str(), v))
            return refuseText(out, refused, registry, section, key, text, "a whole number", object,
                              std::to_string(*static_cast<uint32_t*>(at)));
        const zuFieldRange unsignedRange = zuFieldRange::atLeast(key, 0);
        const zuFieldRange& wanted = range ? *range : unsignedRange;
        // Negative values are tested apart from the range, since a supplied range may reach below
        // zero and the cast would turn -1 into 4294967295.
        if (v < 0 || !wanted.holds(v))
            return refuseText(out, refused, registry, section, key, text, wanted.describe(true).c_str(),
                              object, std::to_string(*static_cast<uint32_t*>(at)));
        *static_cast<uint32_t*>(at) = uint32_t(v);
        if (out) out->printf("(%s:%d) ", key, v);
        return true;
    }
    case zuFieldKind::Float: {
        double d = 0;
        // A text such as 1e39 parses as a double but exceeds the largest float, so it is refused
        // here before any range is considered.
        if (!zuRegistry::parseNumber(text.c_str(), d) || !std::isfinite(float(d)))
            return refuseText(out, refused, registry, section, key, text, "a finite number", object,
                              numberText(double(*static_cast<float*>(at))));
        if (range && !range->holds(double(float(d))))
            return refuseText(out, refused, registry, section, key, text, range->describe(false).c_str(),
                              object, numberText(double(*static_cast<float*>(at))));
        const float v = float(d);
        *static_cast<float*>(at) = v;
        if (out) out->printf("(%s:%f) ", key, double(v));
        return true;
    }
    case zuFieldKind::Bool: {
        bool v = false;
        if (!zuRegistry::parseBool(text.c_str(), v))
            return refuseText(out, refused, registry, section, key, text, "true or false", object,
                              *static_cast<bool*>(at) ? "true" : "false");
        *static_cast<bool*>(at) = v;
        echo(out, "(%s:%s) ", key, v ? "true" : "false");
        return true;
    }
    case zuFieldKind::String: {
        // Any text is taken, including an empty one, and the range is not consulted.
        field->setString(object, text.c_str());
        echo(out, "(%s:%s) ", key, text);
        return true;
    }
    case zuFieldKind::RawRef: {
        zuMetaObject* type = zuMetaObject::findType(text.c_str());
        // An unknown class name is echoed as not found and leaves the field alone, yet it counts
        // as handled and adds nothing to `refused`.
        if (!type) {
            echo(out, "(%s:%s not found) ", key, text);
            return true;
        }
        *static_cast<zuMetaObject**>(at) = type;
        field->notifyChanged(object);
        echo(out, "(%s:%s) ", key, text);
        return true;
    }
    default: return false;
    }
}

bool configureFromRegistry(zuObject* object, const zuRegistry* registry, zuInterfaced* out, int section,
                           std::span<const zuFieldRange> ranges, std::span<const char* const> ownKeys)
{
    if (!object || !registry) return true;
    bool anyEchoed = false;
    std::vector<std::string> refused;
    zuSmartPointer<zuIterateField> it = zuAdopt(zuIterateField::_instantiate());
    for (zuMetaField* f = it->begin(object->getType()); f; f = it->getNext()) {
        const char* name = f->getName();
        const zuFieldRange* range = nullptr;
        // The search does not stop at a match, so if two ranges name the same field the later one
        // applies.
        for (const zuFieldRange& r : ranges)
            if (std::strcmp(r.field, name) == 0) range = &r;
        const size_t refusedBefore = refused.size();
        // The field's full name goes first and the name without its underscore second. If a script
        // gives both `_limit` and `limit`, the first is used and the second is never read, even
        // when the first was refused.
        bool set = configureFieldFromRegistry(registry, out, name, section, f, object, &refused, range);
        if (!set && name[0] == '_')
            set = configureFieldFromRegistry(registry, out, name + 1, section, f, object, &refused, range);
        // A text the object reads in its own form is not a mistake here.
        const char* plain = name[0] == '_' ? name + 1 : name;
        // Cutting the list back to its earlier length drops just the lines this field added. Own
        // keys are compared without the underscore, so both spellings are covered.
        for (const char* own : ownKeys)
            if (refused.size() > refusedBefore && std::strcmp(own, plain) == 0) refused.resize(refusedBefore);
        anyEchoed = anyEchoed || (set && refused.size() == refusedBefore);
    }
    // Accepted values are echoed side by side on one line. The line is closed before the collected
    // warnings are printed, so they do not break into it.
    if (anyEchoed && out) out->printf("\n");
    for (const std::string& line : refused) warnLine(out, line);
    return true;
}

ZU_CLASS(zuOptConfiguration, zuObject, ZU_CONCRETE)
ZU_CLASS(zuOptBase, zuBase, ZU_ABSTRACT, ZU_FIELD(registry).runTime(), ZU_FIELD(configuration))

} // namespace Qel::Opt
