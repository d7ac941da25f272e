// zuShader2, simple and interpreted shaders, their shader data, the base
// and interpreted processors, and the render traversal's zuShader2 function.
#include <zusg/zuShaderProcessor.h>

#include "attrlistpush.h"

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaField;

using Qel::Utils::zuDataPumpManager;

namespace {

// Marks the inherited fields `names` of `type` as run-time (and, with
// notCreated, as made empty) in this class only.
void redefineInherited(zuMetaObject* type, std::initializer_list<const char*> names, bool notCreated)
{
    // Each field description is copied before it is changed, because the original also serves the
    // base class. The copy goes back under the same index, so the order of the fields stays. A
    // name that yields no field is passed over.
    for (const char* name : names) {
        int index = type->getMetaFieldIndex(name);
        zuMetaField* field = type->getIndexedMetaField(index);
        if (!field) continue;
        zuSmartPointer<zuMetaField> copy = zuAdopt(field->createCopy());
        copy->setPersistent(false);
        // Instances then start with this field empty, and the class has to fill it itself, as
        // zuInterpretedShader::reset() does.
        if (notCreated) copy->setCreated(false);
        type->validateAndSetMetaField(index, copy);
    }
}

} // namespace

// ---- zuShaderData -----------------------------------------------------------------------

void zuShaderData::setPassCount(int n)
{
    // Pass i is entry i of all three lists, so they are resized together. A negative count is
    // taken as 0.
    if (n < 0) n = 0;
    if (!_attrPushLists->setCount(n)) return;
    if (!_attrPopLists->setCount(n)) return;
    if (!_childLists->setCount(n)) return;
}

// `children` may be null: shade() then traverses the shader's own children for this pass. A list
// that is present but empty draws nothing.
void zuShaderData::appendPass(zuAttrList* push, zuAttrList* pop, zuNodeList* children)
{
    _attrPushLists->append(push);
    _attrPopLists->append(pop);
    _childLists->append(children);
}

void zuShaderData::removeAll()
{
    _attrPushLists->removeAll();
    _attrPopLists->removeAll();
    _childLists->removeAll();
    // This drops the description of the pumps. A pump manager that a shader has built from it
    // lives on until that shader is configured again.
    _dataPumps = nullptr;
}

void zuShaderData::postFileRead()
{
    zuObject::postFileRead();
    // Lists that are absent after reading are made here, since the methods above use them without
    // a test.
    if (!_attrPushLists) _attrPushLists = zuAdopt(zuAttrListList::_instantiateFromPool(getMemoryPool()));
    if (!_attrPopLists) _attrPopLists = zuAdopt(zuAttrListList::_instantiateFromPool(getMemoryPool()));
    if (!_childLists) _childLists = zuAdopt(zuNodeListList::_instantiateFromPool(getMemoryPool()));
    const int passes = _attrPushLists->getCount();
    // The pass loop reads pop list i for every push list i.
    if (_attrPopLists->getCount() != passes && !_attrPopLists->setCount(passes)) return;
    // When the counts disagree, it is unclear which pass a child list belongs to, so all of them
    // are dropped rather than risk drawing nodes in the wrong pass.
    if (_childLists->getCount() != passes) {
        _childLists->truncate(0);
        if (!_childLists->setCount(passes)) return;
    }
}

// The pass lists and pumps become non-persistent for this class and those derived from it.
void zuTransientShaderData::zezRegisterUser()
{
    redefineInherited(getClassMeta(), {"_attrPushLists", "_attrPopLists", "_dataPumps", "_childLists"},
                      false);
}

void zuInterpretedShaderData::setFactory(zuShaderFactory* factory) { _factory = factory; }

// ---- zuShader2 and zuSimpleShader ---------------------------------------------------------

void zuShader2::userInstantiate(bool fromFile)
{
    zuGroup::userInstantiate(fromFile);
    reset();
}

// A shader that is not configured, or whose last attempt failed, asks again at each traversal.
// Once configured, its processor decides.
bool zuSimpleShader::configureRequired()
{
    if (!_configured) return true;
    return _processor && _processor->configureRequired(this);
}

bool zuSimpleShader::configure(zuCapabilityManager* capabilities)
{
    // The old pump manager goes first, so a failed attempt leaves none behind and a repeated one
    // does not add the same pumps twice.
    _dataPumpManager = nullptr;
    // The extra reference keeps the processor alive while it runs, because configuring may put
    // another one in its place. Shader data is read after the call for a similar reason: a factory
    // may have filled it.
    zuSmartPointer<zuShaderProcessor> processor(_processor);
    _configured = processor && processor->configure(this, capabilities);
    if (!_configured) return false;
    const int passes = _shaderData ? _shaderData->getPassCount() : 0;
    // Grows the mask to one bit per pass without touching choices already made. Example: 1 bit and
    // 3 passes leads to setPassState(2, true), which switches passes 1 and 2 on and leaves pass 0
    // as it was.
    if (passes > 0 && int(_passMask->getBitCount()) < passes) setPassState(passes - 1, true);
    Qel::Utils::zuDataPumpInfo* pumps = _shaderData ? _shaderData->getDataPumps() : nullptr;
    if (pumps && pumps->getDataPumpCount() > 0) {
        _dataPumpManager = zuAdopt(zuDataPumpManager::_instantiateFromPool(getMemoryPool()));
        _dataPumpManager->appendInfo(pumps);
    }
    return true;
}

void zuSimpleShader::update(zuCommonTraversal* traversal)
{
    // Pumps run before the processor, so it works with the values they supply for this frame.
    if (_dataPumpManager) _dataPumpManager->update(traversal->getTimeAsLong());
    if (_processor) _processor->update(this, traversal);
}

ZU_TRAVERSAL_RETURN zuSimpleShader::shade(zuCommonTraversal* traversal)
{
    zuSmartPointer<zuShaderProcessor> processor(_processor);
    return processor ? processor->shade(this, traversal) : zuTraverseGroup(traversal, this);
}

void zuSimpleShader::setShaderProcessor(zuShaderProcessor* processor) { _processor = processor; }

void zuSimpleShader::setPassState(int pass, bool on)
{
    if (pass < 0) return;
    const unsigned old = _passMask->getBitCount();
    // Bits added on the way to `pass` are switched on, matching getPassState(), which reports
    // passes beyond the mask as on. Example: an empty mask and (2, false) gives on, on, off.
    if (unsigned(pass) >= old) {
        _passMask->setBitCount(unsigned(pass) + 1);
        for (unsigned i = old; i <= unsigned(pass); ++i) _passMask->setBit(i);
    }
    _passMask->setBit(unsigned(pass), on);
}

bool zuSimpleShader::getPassState(int pass) const
{
    if (pass < 0) return false;
    return unsigned(pass) >= _passMask->getBitCount() || _passMask->isOn(unsigned(pass));
}

// Puts the interpreting processor back, so the next traversal asks the factory again. The emptied
// mask means that all passes are on.
void zuInterpretedShader::reset()
{
    _processor = zuAdopt(
        static_cast<zuShaderProcessor*>(zuInterpretedShaderProcessor::_instantiateFromPool(getMemoryPool())));
    _configured = false;
    _passMask->setBitCount(0);
}

// The processor is set by reset() and replaced by the factory's choice, so it is neither created
// with the instance nor persistent.
void zuInterpretedShader::zezRegisterUser() { redefineInherited(getClassMeta(), {"_processor"}, true); }

// ---- processors ---------------------------------------------------------------------------

bool zuShaderProcessor::configure(zuSimpleShader* shader, zuCapabilityManager*)
{
    zuShaderData* data = shader->getShaderData();
    return data && data->getPassCount() > 0;
}

// Runs the passes in order: push the attributes, traverse the nodes, pop. The references held on
// the data and its lists keep them alive if a visited node changes the shader meanwhile.
ZU_TRAVERSAL_RETURN zuShaderProcessor::shade(zuSimpleShader* shader, zuCommonTraversal* traversal)
{
    zuSmartPointer<zuShaderData> data(shader->getShaderData());
    if (!data) return zuTraverseGroup(traversal, shader);
    zuAttrStackManager* m = traversal->getAttrStackManager();
    bool stopped = false;
    for (int i = 0, n = data->getPassCount(); i < n && !stopped; ++i) {
        zuSmartPointer<zuAttrList> push(data->getPushList(i));
        zuSmartPointer<zuAttrList> pop(data->getPopList(i));
        // Push and pop also run for a pass that is switched off, so attributes pushed in one pass
        // and popped in another stay paired.
        zuPushAttrList(m, push, true);
        if (shader->getPassState(i)) {
            if (zuSmartPointer<zuNodeList> nodes = data->getChildList(i)) {
                for (int c = 0, k = nodes->getCount(); c < k; ++c) {
                    zuNode* node = nodes->get(c);
                    if (node && traversal->dispatch(node) == ZU_TRAVERSAL_STOP) {
                        stopped = true;
                        break;
                    }
                }
            } else if (zuTraverseGroup(traversal, shader) == ZU_TRAVERSAL_STOP) {
                stopped = true;
            }
        }
        // Reached after a stop as well, so this pass's pop list is applied before the loop ends.
        zuPopAttrList(m, pop, true);
    }
    return stopped ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

bool zuInterpretedShaderProcessor::configure(zuSimpleShader* shader, zuCapabilityManager* capabilities)
{
    // The shader's processor (this one) is replaced while the factory runs.
    zuSmartPointer<zuShaderProcessor> self(this);
    auto* data = zuInterpretedShaderData::dynamicCast(shader->getShaderData());
    zuSmartPointer<zuShaderFactory> factory(data ? data->getFactory() : nullptr);
    // The factory is expected to fill the shader's data and to install a processor that does the
    // real work.
    if (!factory || !factory->configureShader(shader, data, capabilities)) return false;
    zuSmartPointer<zuShaderProcessor> installed(shader->getShaderProcessor());
    // If the factory left this processor in place, calling configure() on it would recurse without
    // end, so that counts as failure.
    if (!installed || installed == self) return false;
    // From now on the shader holds the installed processor. Should this call fail, the next
    // attempt goes straight to it and not to the factory, until reset().
    return installed->configure(shader, capabilities);
}

// ---- the render traversal's function ---------------------------------------------------------

ZU_TRAVERSAL_RETURN zuCommonTraverseShader2(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuCommonTraversal*>(traversal);
    zuSmartPointer<zuShader2> shader(static_cast<zuShader2*>(object));
    // A shader that cannot be configured still draws its children as a plain group, without the
    // effect; its update() is not called.
    if (shader->configureRequired() && !shader->configure(t->getCapabilityManager()))
        return zuTraverseGroup(t, shader);
    shader->update(t);
    // Decided once and kept, so that begin and end stay paired even if shading changes the state.
    // The end call comes before the result is returned, so a stop closes the package too.
    const bool package = shader->getRenderPackageState() && t->getSorter();
    if (package) t->getSorter()->beginCompoundRenderPackage(shader->isTransparent(), false);
    ZU_TRAVERSAL_RETURN r = shader->shade(t);
    if (package) t->getSorter()->endCompoundRenderPackage();
    return r;
}

// ZU_USER_HOOK stands on the two classes that define zezRegisterUser(). The restriction on
// zuInterpretedShader's shaderData names the type its processor casts to.
ZU_CLASS(zuShaderData, zuObject, ZU_CONCRETE, ZU_FIELD(attrPushLists).created(),
         ZU_FIELD(attrPopLists).created(), ZU_FIELD(dataPumps), ZU_FIELD(childLists).created())
ZU_CLASS(zuTransientShaderData, zuShaderData, ZU_CONCRETE | ZU_USER_HOOK)
ZU_CLASS(zuInterpretedShaderData, zuTransientShaderData, ZU_CONCRETE, ZU_FIELD(factory),
         ZU_FIELD(objectMappings).created())
ZU_CLASS(zuShader2, zuGroup, ZU_ABSTRACT, ZU_FIELD(isTransparent), ZU_FIELD(configured).runTime(),
         ZU_FIELD(useRenderPackage).runTime())
ZU_CLASS(zuSimpleShader, zuShader2, ZU_CONCRETE, ZU_FIELD(shaderData).created(),
         ZU_FIELD(processor).created(), ZU_FIELD(passMask).created(), ZU_FIELD(dataPumpManager).runTime())
ZU_CLASS(zuInterpretedShader, zuSimpleShader, ZU_CONCRETE | ZU_USER_HOOK,
         ZU_RESTRICT(shaderData, zuInterpretedShaderData))
ZU_CLASS(zuShaderProcessor, zuObject, ZU_CONCRETE)
ZU_CLASS(zuInterpretedShaderProcessor, zuShaderProcessor, ZU_CONCRETE)
ZU_CLASS(zuShaderFunction, zuObject, ZU_ABSTRACT)

} // namespace Qel::Sg
