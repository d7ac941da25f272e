/*
 * Holds texture passes as attribute lists and folds them into as few device passes as the
 * hardware's texture units allow. The setters edit the attributes of one pass. optimizePasses
 * drops passes hidden by a later one, puts the first groups on the units of device pass 0 and
 * blends the remaining ones over the frame buffer. The traversal function runs that folding when
 * the shader is not marked optimized, then traverses the children once per device pass with that
 * pass's attributes pushed. The device lists share the attributes of the texture passes, apart
 * from the function of a group that leads a later device pass.
 */
#include <zusg/zuMultiTextureShader.h>

#include "attrlistpush.h"

#include <zucore/zuReport.h>

#include <vector>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using namespace Qel::Attrs;

namespace {

constexpr int kReplace = 0;
// Like kReplace it has no row in kBlendRows, so rowOf answers both with kOtherFunctions.
constexpr int kFunctionKeptReplace = 4; // the other function that hides what is below
constexpr int kLastOpaqueFormat = 3;    // formats above it carry alpha

// The class decides which groups may share a device pass: a group joins when its probe equals the
// result of the group that leads. The two can differ: function 7 leads with class 0 but joins a
// pass of class 2.
struct BlendRow {
    int function;
    int source; // -1: no blend, the function is kept
    int destination;
    int result;
    int probe;
};
// Texture-function code: frame-buffer blend (source, destination), the
// class returned and the class when probed.
constexpr BlendRow kBlendRows[] = {
    {1, 6, 0, 2, 2},  {2, 1, 1, 1, 1},   {3, -1, -1, 0, 0}, {5, 0, 1, 3, 3},
    {6, 6, 2, 2, 2},  {7, -1, -1, 0, 2}, {8, -1, -1, 0, 1}, {9, -1, -1, 0, 1},
    {10, 1, 3, 9, 9}, {12, 8, 9, 9, 9},  {13, 1, 4, 9, 9},  {14, 1, 5, 9, 9},
};
// Its function of -1 is a placeholder that is not compared; rowOf returns this row for every code
// the table lacks.
constexpr BlendRow kOtherFunctions = {-1, 4, 5, 9, 9};

const BlendRow& rowOf(int function)
{
    for (const BlendRow& row : kBlendRows)
        if (row.function == function) return row;
    return kOtherFunctions;
}

// One texture pass: its attributes by class.
struct TextureGroup {
    // Borrowed pointers into the pass's own list; null where the pass has no attribute of that
    // class.
    zuTextureFunctionAttr* function = nullptr;
    zuTextureCoordSourceAttr* source = nullptr;
    zuTextureBindAttr* bind = nullptr;
    zuTextureStateAttr* state = nullptr;
    // Travels with its group in appendTo, but moveTo assigns it no unit.
    zuMipMapAttr* mipMap = nullptr;

    // Changes the shader's own attributes, not copies. Without withFunction the function attribute
    // keeps its unit, because the caller supplies another one in its place.
    void moveTo(int unit, bool withFunction) const
    {
        if (withFunction && function) function->setUnit(uint16_t(unit));
        if (source) source->setUnit(uint16_t(unit));
        if (bind) bind->setUnit(uint16_t(unit));
        if (state) state->setUnit(uint16_t(unit));
    }
    void appendTo(zuAttrList* list, bool withFunction) const
    {
        for (zuAttr* a :
             {withFunction ? static_cast<zuAttr*>(function) : nullptr, static_cast<zuAttr*>(source),
              static_cast<zuAttr*>(bind), static_cast<zuAttr*>(state), static_cast<zuAttr*>(mipMap)})
            if (a) list->append(a);
    }
};

} // namespace

// Returns what the list's append returns, or -1 when there is no device pass i.
int zuMultiTextureShader::appendPlatformAttr(int i, zuAttr* attr)
{
    zuAttrList* list = getPlatformPassAttrs(i);
    return list ? list->append(attr) : -1;
}

// ---- texture passes -----------------------------------------------------------------------------

void zuMultiTextureShader::setTexture(int i, zuTextureAttr* texture, zuMipMapAttr* mipMap)
{
    // Passes are created strictly in order: an index below the count changes an existing pass, the
    // count itself adds one, and anything higher is reported and dropped.
    if (i < 0) return;
    if (i < _numTotalPasses) {
        // An existing pass gets just the new texture; its function, coordinate source and state
        // stay, and mipMap is not used.
        if (zuTextureBindAttr* bind = findPassAttr<zuTextureBindAttr>(i)) bind->setTexture(texture);
        return;
    }
    if (i > _numTotalPasses) {
        zuReportWarning("multi-texture shader: texture pass %d set before pass %d; it is ignored", i,
                        int(_numTotalPasses));
        return;
    }
    setPassCount(i + 1);
    zuAttrList* pass = getPassAttrs(i);
    zuSmartPointer<zuTextureFunctionAttr> function =
        zuAdopt(zuTextureFunctionAttr::_instantiateFromPool(nullptr));
    zuSmartPointer<zuTextureCoordSourceAttr> source =
        zuAdopt(zuTextureCoordSourceAttr::_instantiateFromPool(nullptr));
    // Pass i starts out reading coordinate set i; setTextureCoordSource can change that later.
    source->setCoordSet(i);
    zuSmartPointer<zuTextureBindAttr> bind = zuAdopt(zuTextureBindAttr::_instantiateFromPool(nullptr));
    bind->setTexture(texture);
    zuSmartPointer<zuTextureStateAttr> state = zuAdopt(zuTextureStateAttr::_instantiateFromPool(nullptr));
    state->setState(true);
    pass->append(function);
    pass->append(source);
    pass->append(bind);
    pass->append(state);
    if (mipMap) {
        // The values are copied into a new attribute, so later edits of the caller's mipMap do not
        // reach this pass.
        zuSmartPointer<zuMipMapAttr> copy = zuAdopt(zuMipMapAttr::_instantiateFromPool(nullptr));
        copy->setL(mipMap->getL());
        copy->setK(mipMap->getK());
        pass->append(copy);
    }
    _numTotalPasses = uint16_t(i + 1);
}

void zuMultiTextureShader::setTextureState(int i, bool on)
{
    if (zuTextureStateAttr* state = findPassAttr<zuTextureStateAttr>(i)) state->setState(on);
}

void zuMultiTextureShader::setTextureCoordSource(int i, int set)
{
    if (zuTextureCoordSourceAttr* source = findPassAttr<zuTextureCoordSourceAttr>(i)) {
        // Source 0 replaces a kind chosen through the other overload before the set number is
        // stored.
        source->setSource(0);
        source->setCoordSet(set);
    }
}

void zuMultiTextureShader::setTextureCoordSource(int i, Qel::Gfx::ZU_GFX_TEXTURE_COORD_SOURCE kind)
{
    if (zuTextureCoordSourceAttr* source = findPassAttr<zuTextureCoordSourceAttr>(i)) source->setSource(kind);
}

void zuMultiTextureShader::setTextureFunction(int i, int function)
{
    if (zuTextureFunctionAttr* f = findPassAttr<zuTextureFunctionAttr>(i)) f->setFunction(function);
}

void zuMultiTextureShader::setTextureArgument(int i, int argument, int value)
{
    if (zuTextureFunctionAttr* f = findPassAttr<zuTextureFunctionAttr>(i)) f->setArgument(argument, value);
}

// ---- pass folding -------------------------------------------------------------------------------

int zuMultiTextureShader::processFunction(const zuTextureFunctionAttr* function,
                                          zuTextureFunctionAttr* outFunction, zuBlendFunctionAttr* outBlend,
                                          bool probe)
{
    // A missing function counts as kReplace here, whereas the search for hidden passes in
    // optimizePasses uses -1, so such a pass hides nothing.
    const int code = function ? function->getFunction() : kReplace;
    const BlendRow& row = rowOf(code);
    // A probe returns before any output is written, which is why optimizePasses may pass null for
    // both outputs.
    if (probe) return row.probe;
    if (outFunction) outFunction->setFunction(code);
    if (row.source >= 0) {
        // The frame-buffer blend now does the combining, so the texture is passed through
        // unchanged. Function 2, for example, becomes kReplace with blend (1, 1) and returns class
        // 1. A row with source -1, such as 7, keeps its own code and leaves outBlend as it was.
        if (outFunction) outFunction->setFunction(kReplace);
        if (outBlend) {
            outBlend->setSource(row.source);
            outBlend->setDestination(row.destination);
        }
    }
    return row.result;
}

void zuMultiTextureShader::optimizePasses()
{
    const int n = getPassCount();
    _numTotalPasses = uint16_t(n);
    const int stages = _numTextureStages > 0 ? _numTextureStages : 1;
    // The device lists are rebuilt from nothing, so running this again does not add to earlier
    // results.
    _platformAttrLists->removeAll();

    std::vector<TextureGroup> all(size_t(n > 0 ? n : 0));
    // One image with an alpha format in any pass is enough to turn on blending for device pass 0,
    // even if that pass is then dropped as hidden.
    bool alpha = false;
    for (int i = 0; i < n; ++i) {
        TextureGroup& g = all[size_t(i)];
        g.function = findPassAttr<zuTextureFunctionAttr>(i);
        g.source = findPassAttr<zuTextureCoordSourceAttr>(i);
        g.bind = findPassAttr<zuTextureBindAttr>(i);
        g.state = findPassAttr<zuTextureStateAttr>(i);
        g.mipMap = findPassAttr<zuMipMapAttr>(i);
        zuTextureAttr* texture = g.bind ? g.bind->getTexture() : nullptr;
        if (zuImage* image = texture ? texture->getImage(0) : nullptr)
            if (image->getFormat() > kLastOpaqueFormat) alpha = true;
    }
    // The last pass that hides what is below it starts the kept passes.
    int first = 0;
    // Runs from the top down so that the highest hiding pass wins. With functions 1, 0, 2 it stops
    // at index 1 and pass 0 is not drawn. Index 0 needs no test, as it is the default start.
    for (int i = n - 1; i >= 1; --i) {
        const int code = all[size_t(i)].function ? all[size_t(i)].function->getFunction() : -1;
        if (code == kReplace || code == kFunctionKeptReplace) {
            first = i;
            break;
        }
    }
    // True only with no passes at all; the empty result still counts as optimized, so the
    // traversal does not come back here.
    if (first >= n) {
        _isOptimized = true;
        return;
    }
    Qel::Core::zuMemoryPool* pool = getMemoryPool();
    // alphaOff and blendOn are single instances shared by several device lists; changing one for a
    // single pass would change the others too.
    zuSmartPointer<zuAlphaStateAttr> alphaOff = zuAdopt(zuAlphaStateAttr::_instantiateFromPool(pool));
    alphaOff->setState(false);
    zuSmartPointer<zuBlendStateAttr> blendOn = zuAdopt(zuBlendStateAttr::_instantiateFromPool(pool));
    blendOn->setState(true);

    // Device pass 0: the first groups on the device's units.
    int next = first;
    {
        zuSmartPointer<zuAttrList> pass = zuAdopt(zuAttrList::_instantiateFromPool(pool));
        zuSmartPointer<zuBlendStateAttr> blend = zuAdopt(zuBlendStateAttr::_instantiateFromPool(pool));
        blend->setState(alpha);
        pass->append(blend);
        if (alpha) {
            zuSmartPointer<zuBlendFunctionAttr> function =
                zuAdopt(zuBlendFunctionAttr::_instantiateFromPool(pool));
            function->setSource(4);
            function->setDestination(5);
            pass->append(function);
        }
        pass->append(alphaOff);
        // Takes up to `stages` groups whatever their class, since their own texture functions
        // combine them across the units. `next` is left at the first group that did not fit.
        for (int unit = 0; unit < stages && next < n; ++unit, ++next) {
            all[size_t(next)].moveTo(unit, true);
            all[size_t(next)].appendTo(pass, true);
        }
        _platformAttrLists->append(pass);
    }
    // Further device passes, blended onto the frame buffer; later groups
    // of the same class join while units remain.
    while (next < n) {
        // With two stages and functions 0, 1, 2, 2, pass 0 takes the first two groups, and the
        // last two share one further pass because both have class 1. If the last function were 1,
        // its class 2 would not match and it would need a third device pass.
        const TextureGroup& lead = all[size_t(next++)];
        zuSmartPointer<zuAttrList> pass = zuAdopt(zuAttrList::_instantiateFromPool(pool));
        zuSmartPointer<zuBlendFunctionAttr> blend = zuAdopt(zuBlendFunctionAttr::_instantiateFromPool(pool));
        // A new attribute receives the possibly replaced function code. The lead's own attribute
        // keeps the original code, so a later run of optimizePasses still classifies it correctly.
        zuSmartPointer<zuTextureFunctionAttr> function =
            zuAdopt(zuTextureFunctionAttr::_instantiateFromPool(pool));
        const int blendClass = processFunction(lead.function, function, blend, false);
        function->setUnit(0);
        pass->append(blendOn);
        pass->append(blend);
        pass->append(alphaOff);
        pass->append(function);
        // The lead takes unit 0 without its function, whose replacement was put on that unit
        // above.
        lead.moveTo(0, false);
        lead.appendTo(pass, false);
        int units = 1;
        // Stops at the first group that does not match instead of searching further, which keeps
        // the groups in order. A lead of class kSeparatePass takes no followers, and neither does
        // any lead on a single unit.
        while (next < n && blendClass != kSeparatePass && stages > 1 && units < stages &&
               processFunction(all[size_t(next)].function, nullptr, nullptr, true) == blendClass) {
            all[size_t(next)].moveTo(units, true);
            all[size_t(next)].appendTo(pass, true);
            ++units;
            ++next;
        }
        _platformAttrLists->append(pass);
    }
    _isOptimized = true;
}

// ---- life cycle ---------------------------------------------------------------------------------

void zuMultiTextureShader::reset()
{
    _numTextureStages = 1;
    // Makes the next traversal query the texture units again and rebuild the device lists.
    _isOptimized = false;
    _platformAttrLists->removeAll();
    zuShader::reset();
}

void zuMultiTextureShader::postRead()
{
    zuShader::postRead();
    // The stage count depends on the device at hand, so it goes back to 1 until a traversal asks
    // for it.
    _numTextureStages = 1;
    _isOptimized = false;
}

ZU_TRAVERSAL_RETURN zuCommonTraverseMultiTextureShader(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    zuSmartPointer<zuMultiTextureShader> shader(static_cast<zuMultiTextureShader*>(object));
    if (!shader->getOptimizationState()) {
        zuCapabilityManager* caps = t->getCapabilityManager();
        // Without a capability manager, or with an answer of zero or less, one texture unit is
        // assumed.
        const int units = caps ? caps->query(zuMultiTextureShader::kTextureStagesQuery) : 1;
        shader->setNumTextureStages(uint16_t(units > 0 ? units : 1));
        shader->optimizePasses();
    }
    zuAttrStackManager* m = t->getAttrStackManager();
    zuSorter* sorter = t->getSorter();
    if (sorter) sorter->beginCompoundRenderPackage(false, false);
    for (int p = 0, passes = shader->getPlatformPassCount(); p < passes; ++p) {
        zuAttrList* list = shader->getPlatformPassAttrs(p);
        zuPushAttrList(m, list, false);
        for (int c = 0, n = shader->getChildCount(); c < n; ++c) {
            // Leaves just the child loop, so the pop below still matches the push and the
            // remaining device passes are still drawn.
            zuNode* child = shader->getChild(c);
            if (child && t->dispatch(child) != ZU_TRAVERSAL_CONTINUE) break;
        }
        zuPopAttrList(m, list, false);
    }
    if (sorter) sorter->endCompoundRenderPackage();
    return ZU_TRAVERSAL_CONTINUE;
}

ZU_CLASS(zuMultiTextureShader, zuShader, ZU_CONCRETE, ZU_FIELD(numTextureStages).setDefault(1).runTime(),
         ZU_FIELD(numTotalPasses).runTime(), ZU_FIELD(isOptimized).runTime(),
         ZU_FIELD(platformAttrLists).created().runTime())

} // namespace Qel::Sg
