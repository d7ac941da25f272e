/*
 * Runs an item's published functions by name. apply finds the declaration, copies matching input
 * values into the item's fields, checks the constraints and only then calls the member function; a
 * failure before the call comes back as a parameter set with an error message. Function lists and
 * default constraints are cached per class and thread, while the list of constraint classes is
 * shared between threads under a mutex. Registering further classes makes both constraint caches
 * rebuild on their next use.
 */
#include <zuopt/zuItemBase.h>
#include <zuopt/zuOpt.h>

#include <zucore/zuReport.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;

// ---- declarations ------------------------------------------------------------------------------

void zuInterfaceDeclarationField::userConstruct()
{
    appendMemberField(zuFieldKind::String, "_interfaceName",
                      offsetof(zuInterfaceDeclaration, _interfaceName));
    // The member function pointer is described as raw bytes, with its size taken from sizeof
    // because that differs between platforms.
    appendMemberField(zuFieldKind::UnsignedCharArray, "_itemInterface",
                      offsetof(zuInterfaceDeclaration, _itemInterface), int(sizeof(zuItemFunction)));
}

zuInterfaceDeclarationField* zuInterfaceDeclarationField::getMetaField()
{
    getClassMetaSafe();
    zuGenericRecordField<zuInterfaceDeclarationField>::registerOnce();
    return zuGenericRecordField<zuInterfaceDeclarationField>::get();
}

void zuInterfaceDeclarationField::setMetaField(zuInterfaceDeclarationField* field)
{
    zuGenericRecordField<zuInterfaceDeclarationField>::set(field);
}
zuInterfaceDeclarationField* zuInterfaceDeclarationField::getGenericMetaField()
{
    // Returns the current field without registering it first, which getMetaField does.
    return zuGenericRecordField<zuInterfaceDeclarationField>::get();
}
int zuInterfaceDeclarationField::zezRegisterMetaValidate()
{
    return zuGenericRecordField<zuInterfaceDeclarationField>::registerOnce();
}

const zuInterfaceDeclaration* zuInterfaceDeclarationList::findFunction(const zuStringRef& name) const
{
    // Only the name is filled in, so the search depends on the list being sorted by name. The
    // result points at the list's own element and should be used before the list changes.
    zuInterfaceDeclaration key;
    key._interfaceName = name;
    int at = sortedFind(key);
    return at >= 0 ? &get(at) : nullptr;
}

// ---- item base ---------------------------------------------------------------------------------

void zuItemBase::userSetupInput(zuParameterSet*) {}
void zuItemBase::userSetupOutput(zuParameterSet*) {}
// A null list means no extra constraints; firstFailing treats it as passed.
zuSmartPointer<zuParameterSetConstraintList> zuItemBase::getConstraints() { return {}; }
bool zuItemBase::getRecursiveInterface() { return true; }
bool zuItemBase::getRegisterInterface() { return true; }

// Accepts a field by the class that owns it, not by the object's type. With zuItemBase as
// itemBase, logInterface is refused, as its owner zuInterfaced lies above zuItemBase.
bool zuItemBase::isItemField(const zuMetaField* f, zuMetaObject* itemBase)
{
    zuMetaObject* owner = f->getOwner();
    return owner && owner->isDerivedFrom(itemBase);
}

namespace {
// What an item class declares, made once per class and thread: its
// published functions, and its default constraints (made again when
// classes were registered since, as the constraint classes may have grown).
// A cached list is only read: checking a constraint writes nothing but its
// message, which its caller reads at once.
struct ItemClassCache {
    int knownTypes = -1;
    std::unordered_map<const zuMetaObject*, zuSmartPointer<zuInterfaceDeclarationList>> functions;
    std::unordered_map<const zuMetaObject*, zuSmartPointer<zuParameterSetConstraintList>> constraints;
};

ItemClassCache& itemClassCache()
{
    thread_local ItemClassCache cache;
    int types = zuMetaObject::getRegisteredTypeCount();
    // The count starts at -1, so the first call on a thread always lands here. Only the
    // constraints are dropped; function lists stay for the life of the thread.
    if (types != cache.knownTypes) {
        cache.knownTypes = types;
        cache.constraints.clear();
    }
    return cache;
}
} // namespace

// The first instance of a class to ask fills the entry for all later ones on this thread, so
// getFunctions must not depend on the state of a single item. A null list is cached as well, and
// apply allows for it.
zuInterfaceDeclarationList* zuItemBase::getClassFunctions()
{
    auto& functions = itemClassCache().functions;
    auto known = functions.find(getType());
    if (known == functions.end()) known = functions.emplace(getType(), getFunctions()).first;
    return known->second.get();
}

// The cache owns the list. The raw pointer holds only until a later cache access notices newly
// registered classes and clears the entries.
zuParameterSetConstraintList* zuItemBase::getClassDefaultConstraints()
{
    auto& constraints = itemClassCache().constraints;
    auto known = constraints.find(getType());
    if (known == constraints.end()) known = constraints.emplace(getType(), getDefaultConstraints()).first;
    return known->second.get();
}

zuSmartPointer<zuParameterSet> zuItemBase::apply(zuStringRef functionName, zuParameterSet* input)
{
    zuInterfaceDeclarationList* functions = getClassFunctions();
    const zuInterfaceDeclaration* declaration = functions ? functions->findFunction(functionName) : nullptr;
    zuParameterSetWrapper out;
    if (!declaration || !declaration->_itemInterface) {
        out.setErrorMessage(zuSprintf("The function %s is not available for the interface %s\n",
                                      functionName.c_str(), getType()->getName()));
        out.failure();
        return out.getValue();
    }
    // Must come before the check, so that the constraints see the input as userSetupInput left it.
    preApply(input);
    if (zuSmartPointer<zuParameterSetConstraint> failed = checkConstraints(input)) {
        // The failed constraint may be a cached one used by other items of the class, so its
        // message is taken before another check can overwrite it.
        out.setErrorMessage(failed->getErrorMessageRef());
        out.failure();
        return out.getValue();
    }
    zuSmartPointer<zuParameterSet> result = (this->*(declaration->_itemInterface))(input);
    postApply(result);
    return result;
}

// A null input skips the copying but still reaches userSetupInput, so overrides must cope with
// null. postApply, in contrast, calls its hook only for a real output.
void zuItemBase::preApply(zuParameterSet* input)
{
    if (input) {
        input->resolveFieldSource();
        forEachItemField([&](zuMetaField* f) {
            if (!f->isPersistent()) return;
            zuMetaField* from = input->getField(f->getName());
            // A field the input does not carry keeps the value the item already had.
            // copyFieldValue takes the destination first, then the source.
            if (!from) return;
            zuParameterSet::copyFieldValue(f, f->getValueAddress(this), from, input->getValueAddress(from));
        });
    }
    userSetupInput(input);
}

void zuItemBase::postApply(zuParameterSet* output)
{
    if (output) userSetupOutput(output);
}

namespace {
// Stops at the first failure, so list order decides which error is reported. The constraint is
// returned in a smart pointer, which holds it apart from the list it came from.
zuSmartPointer<zuParameterSetConstraint> firstFailing(zuParameterSetConstraintList* list,
                                                      zuParameterSet* input)
{
    if (!list || !input) return {};
    for (int i = 0; i < list->getCount(); ++i) {
        zuParameterSetConstraint* c = list->get(i);
        if (c && c->checkParameter(input) == kFailure) return c;
    }
    return {};
}
} // namespace

zuSmartPointer<zuParameterSetConstraint> zuItemBase::checkConstraints(zuParameterSet* input)
{
    if (!input) return {};
    // The item's own constraints are asked for only once the class defaults have passed.
    if (auto failed = firstFailing(getClassDefaultConstraints(), input)) return failed;
    return firstFailing(getConstraints(), input);
}

namespace {
// The constraint classes that have instances: existence first, then the
// others in the core's order, so that a missing field is named before it is
// found null. Recomputed when classes were registered since.
std::shared_ptr<const std::vector<zuMetaObject*>> constraintClasses()
{
    static std::mutex mutex;
    static int knownTypes = -1;
    static std::shared_ptr<const std::vector<zuMetaObject*>> classes;
    std::lock_guard<std::mutex> lock(mutex);
    int types = zuMetaObject::getRegisteredTypeCount();
    if (types != knownTypes) {
        knownTypes = types;
        zuMetaObject* base = zuParameterSetConstraint::getClassMetaSafe();
        zuMetaObject* exist = zuParameterExist::getClassMetaSafe();
        // The vector starts with one element, the existence class, and the loop below leaves that
        // class out so it is not listed twice.
        auto found = std::make_shared<std::vector<zuMetaObject*>>(1, exist);
        for (int i = 0; i < types; ++i) {
            zuMetaObject* t = zuMetaObject::getRegisteredType(i);
            if (t && t != base && t != exist && t->isDerivedFrom(base) && !t->isAbstract())
                found->push_back(t);
        }
        classes = std::move(found);
    }
    // The shared pointer is copied while the lock is held. A caller can go on reading its list
    // after another thread has put a new one in place.
    return classes;
}
} // namespace

// Classes form the outer loop and fields the inner one, so every existence constraint precedes
// those of the other classes, and within a class they follow field order.
zuSmartPointer<zuParameterSetConstraintList> zuItemBase::getDefaultConstraints()
{
    zuSmartPointer<zuParameterSetConstraintList> list = zuAdopt(zuParameterSetConstraintList::_instantiate());
    std::vector<zuMetaField*> fields;
    forEachItemField([&](zuMetaField* f) { fields.push_back(f); });
    std::shared_ptr<const std::vector<zuMetaObject*>> classes = constraintClasses();
    for (zuMetaObject* type : *classes) {
        // One instance tries the fields in order; a taken one is replaced.
        zuSmartPointer<zuObject> candidate;
        for (zuMetaField* f : fields) {
            // A refused instance is tried on the next field. If a class takes fields a and c but
            // not b, two instances are made: one for a, and one that b refuses and c takes.
            if (!candidate) candidate = type->createInstanceRef();
            auto* c = static_cast<zuParameterSetConstraint*>(candidate.get());
            if (!c) break;
            if (c->setupDefaultConstraint(f) == kSuccess) {
                // Appended before candidate lets go, since c is only a raw pointer to the same
                // object.
                list->append(c);
                candidate = nullptr;
            }
        }
    }
    return list;
}

zuSmartPointer<zuParameterSetConstraintList>
zuItemBase::concatenateConstraints(const zuSmartPointer<zuParameterSetConstraintList>& a,
                                   const zuSmartPointer<zuParameterSetConstraintList>& b)
{
    if (!a) return b;
    if (!b) return a;
    // a is extended in place and returned, so other holders of a see the added constraints.
    // Joining a list with itself leaves it as it is instead of doubling it.
    if (a != b && !a->concatenate(b)) zuReportError("out of memory joining parameter constraints");
    return a;
}

zuSmartPointer<zuInterfaceDeclarationList>
zuItemBase::concatenateDeclarations(const zuSmartPointer<zuInterfaceDeclarationList>& a,
                                    const zuSmartPointer<zuInterfaceDeclarationList>& b)
{
    if (!a) return b;
    if (!b || a == b) return a;
    // Insertion keeps a sorted, as findFunction needs. Like the constraint version this changes a
    // itself, and with one side null the other list is returned, not a copy.
    for (int i = 0; i < b->getCount(); ++i) a->sortedAddUnique(b->get(i));
    return a;
}

zuSmartPointer<zuInterfaceDeclarationList>
zuItemBase::getFunctionsFromArray(const zuInterfaceDeclaration* array, unsigned count)
{
    zuInterfaceDeclarationField::getMetaField();
    zuSmartPointer<zuInterfaceDeclarationList> list = zuAdopt(zuInterfaceDeclarationList::_instantiate());
    // The array may be in any order, because each entry is inserted at its sorted place. A null
    // array gives an empty list, not a null one.
    for (unsigned i = 0; array && i < count; ++i) list->sortedAddUnique(array[i]);
    return list;
}

void zuItemBase::copyFieldsToOutput(zuParameterSet* output, zuMetaObject* declaringClass) const
{
    if (!output) return;
    zuMetaObject* type = getType();
    for (int i = 0; i < type->getMetaFieldCount(); ++i) {
        zuMetaField* f = type->getIndexedMetaField(i);
        zuMetaObject* owner = f ? f->getOwner() : nullptr;
        // Fields owned by classes above declaringClass are left out, so a caller can limit the
        // copy to what its own level and those below it declare.
        if (!owner || !owner->isDerivedFrom(declaringClass)) continue;
        // Kind and name must both match, unlike the name-only lookup in preApply; a field the
        // output lacks is skipped.
        zuMetaField* to = output->getField(f->getKind(), f->getName());
        if (to)
            zuParameterSet::copyFieldValue(to, output->getValueAddress(to), f,
                                           f->getValueAddress(static_cast<const zuObject*>(this)));
    }
}

ZU_CLASS(zuInterfaceDeclarationField, zuCompoundMetaField, ZU_CONCRETE)
ZU_CLASS(zuInterfaceDeclarationList, zuCompoundList, ZU_CONCRETE)
ZU_CLASS(zuItemBase, zuBase, ZU_ABSTRACT)
ZU_CLASS(zuItemBaseList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuItemBaseListList, zuObjectList, ZU_CONCRETE)

} // namespace Qel::Opt
