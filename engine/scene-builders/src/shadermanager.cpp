/*
 * Keeps a pool of shader factories keyed by name and answers questions about their attributes. The
 * pool is filled from the system's shader info when the fields are reset and again on each
 * updateShaders call. Lookups by name go through one reused key object, and the query methods
 * build on that lookup.
 */
#include <zuexp/zuImpShaderManager.h>

#include <zusg/zuIniShaderFactory.h>

#include <zucore/zuReport.h>

#include <string>

namespace Qel::Exp {

using Qel::Core::zuAdopt;
using Qel::Sg::zuIniShaderManager;
using Qel::Sg::zuShaderFactory;
using Qel::Sg::zuShaderInfo;

namespace {

// Null covers a missing list, an index out of range and an empty entry alike.
const char* nameAt(const Qel::Core::zuNamedObjectList* list, int i)
{
    if (!list || i < 0 || i >= list->getCount()) return nullptr;
    return list->get(i) ? list->get(i)->getName() : nullptr;
}

} // namespace

void zuImpShaderManager::zezRegisterUser()
{
    zuIniShaderManager::zezRegister();
    zuShaderInfo::zezRegister();
}

void zuImpShaderManager::userResetFields(bool fromCreation)
{
    // The base class resets its fields first; the pool is filled after that.
    zuObject::userResetFields(fromCreation);
    updateShaders();
}

void zuImpShaderManager::updateShaders()
{
    if (!_factories) return;
    _factories->removeAll();
    // The system list is refreshed before it is read, so the copy below reflects the current
    // factories. The old entries are already gone, so the pool stays empty if there is no system
    // info.
    zuIniShaderManager::refreshFactoryList();
    zuShaderInfo* info = zuShaderInfo::getSystemInfo();
    if (!info || !info->getFactoryList()) return;
    for (int i = 0; i < info->getFactoryList()->getCount(); ++i) {
        zuShaderFactory* f = info->getFactoryList()->get(i);
        if (!f) continue;
        zuSmartPointer<zuImpStringId> id = zuImpMakeStringId(f->getName());
        _factories->insert(f, id);
    }
}

// An index holds until the next updateShaders call, which rebuilds the pool.
const char* zuImpShaderManager::getShaderName(int i) const
{
    if (i < 0 || i >= getShaderCount()) return nullptr;
    // The cast relies on updateShaders inserting each factory under a zuImpStringId.
    return static_cast<zuImpStringId*>(_factories->getIdentifier(i))->getString();
}

zuShaderFactory* zuImpShaderManager::internalGetFactory(const char* name) const
{
    if (!name || !_factories || !_stringIdentifier) return nullptr;
    // Overwrites the shared key object to spare an allocation per lookup. Although the method is
    // const, this changes state, so concurrent lookups would disturb each other.
    _stringIdentifier->setString(name);
    return _factories->get(_stringIdentifier.get());
}

// Unlike the attribute queries, it warns about an unknown name and falls back to the empty shader.
// The result is still null if that one isn't in the pool either.
zuShaderFactory* zuImpShaderManager::getFactory(const char* name) const
{
    if (zuShaderFactory* f = internalGetFactory(name)) return f;
    zuReportWarning("Replacing shader %s by an empty one.", name ? name : "");
    return internalGetFactory(zuShaderInfo::emptyName);
}

int zuImpShaderManager::getAttrCount(const char* shader) const
{
    zuShaderFactory* f = internalGetFactory(shader);
    // An unknown shader counts as having no attributes, without a warning.
    return (f && f->getAttrNames()) ? f->getAttrNames()->getCount() : 0;
}

const char* zuImpShaderManager::getAttrName(const char* shader, int i) const
{
    zuShaderFactory* f = internalGetFactory(shader);
    return f ? nameAt(f->getAttrNames(), i) : nullptr;
}

const char* zuImpShaderManager::getAttrType(const char* shader, int i) const
{
    zuShaderFactory* f = internalGetFactory(shader);
    return f ? nameAt(f->getAttrTypes(), i) : nullptr;
}

zuStringRef zuImpShaderManager::getAttrProperty(const char* shader, const char* attribute,
                                                const char* property) const
{
    zuShaderFactory* f = internalGetFactory(shader);
    if (!f || !attribute) return {};
    // Properties are stored under joined names: attribute "Color" and property "min" look up
    // "Color.min". A null property leaves the key ending in the dot.
    const std::string key = std::string(attribute) + "." + (property ? property : "");
    zuSmartPointer<Qel::Sg::zuStringValue> value = f->getInterfaceParameterString(key.c_str());
    return (value && value->getValue()) ? zuStringRef(value->getValue()) : zuStringRef();
}

zuStringRef zuImpShaderManager::getAttrProperty(const char* shader, int i, const char* property) const
{
    // An index out of range makes the name null, which the overload above answers with an empty
    // string reference.
    return getAttrProperty(shader, getAttrName(shader, i), property);
}

ZU_CLASS(impShaderFactoryPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(zuImpShaderManager, zuObject, ZU_USER_HOOK, ZU_FIELD(factories).created().runTime(),
         ZU_FIELD(stringIdentifier).created().runTime())

} // namespace Qel::Exp
