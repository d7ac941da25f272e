// Interpretation of shader descriptions: objects created by class name from
// sections and filled field by field, pass lists, the processor and its
// bindings, user values and data pumps.
#include <zusg/zuIniShaderFactory.h>
#include <zusg/zuShaderProcessor.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Core::zuMetaField;

using Qel::Core::zuFieldKind;
using Qel::Core::zuStringRef;
using Qel::Utils::zuDataPump;
using Qel::Utils::zuDataPumpInterface;

namespace {

// Sections naming each other in a loop end here.
constexpr int kMaxSectionNesting = 16;

// Forms the key for one way of giving a field, such as "size.value" from "size" and ".value".
std::string keyOf(const char* name, const char* suffix) { return std::string(name) + suffix; }

// The classes a description may create (registered, concrete, derived from one of these).
bool isCreatableClass(const zuMetaObject* type)
{
    if (!type || type->isAbstract()) return false;
    const zuMetaObject* const allowed[] = {
        Qel::Attrs::zuAttr::getClassMetaSafe(),
        zuAttrList::getClassMetaSafe(),
        zuAttrListList::getClassMetaSafe(),
        zuNodeList::getClassMetaSafe(),
        zuNodeListList::getClassMetaSafe(),
        zuShaderProcessor::getClassMetaSafe(),
        zuShaderFunction::getClassMetaSafe(),
        Qel::Utils::zuIntObject::getClassMetaSafe(),
        Qel::Utils::zuFloatObject::getClassMetaSafe(),
        Qel::Utils::zuBoolObject::getClassMetaSafe(),
        Qel::Utils::zuVec3fObject::getClassMetaSafe(),
        Qel::Utils::zuVec4fObject::getClassMetaSafe(),
        Qel::Utils::zuMatrixObject::getClassMetaSafe(),
        zuDataPumpInterface::getClassMetaSafe(),
    };
    // A base class that is not registered yields null and is passed over.
    for (const zuMetaObject* base : allowed)
        if (base && type->isDerivedFrom(base)) return true;
    return false;
}

bool isObjectList(const zuMetaObject* type)
{
    return type && type->isDerivedFrom(Qel::Core::zuObjectList::getClassMetaSafe());
}
bool isDataList(const zuMetaObject* type)
{
    return type && type->isDerivedFrom(Qel::Core::zuDataList::getClassMetaSafe());
}

// One word as an element of a data list of `kind` (size `size`); false
// when the word does not fit the kind.
bool convertWord(const char* word, zuFieldKind kind, size_t size, void* out)
{
    char* end = nullptr;
    // The number functions set errno on overflow but do not clear it, so an old ERANGE would
    // reject a good word.
    errno = 0;
    switch (kind) {
    case zuFieldKind::Bool: {
        bool v;
        if (strcasecmp(word, "true") == 0 || strcmp(word, "1") == 0)
            v = true;
        else if (strcasecmp(word, "false") == 0 || strcmp(word, "0") == 0)
            v = false;
        else
            return false;
        std::memcpy(out, &v, sizeof v);
        return true;
    }
    case zuFieldKind::Float:
    case zuFieldKind::Double: {
        double v = std::strtod(word, &end);
        // The whole word has to be a number: "1.5x" fails because of the rest, an empty word
        // because nothing was read. Infinity and NaN are refused too.
        if (end == word || *end || errno == ERANGE || !std::isfinite(v)) return false;
        if (kind == zuFieldKind::Float) {
            float f = float(v);
            std::memcpy(out, &f, sizeof f);
        } else {
            std::memcpy(out, &v, sizeof v);
        }
        return true;
    }
    case zuFieldKind::Char:
    case zuFieldKind::Short:
    case zuFieldKind::Int:
    case zuFieldKind::Long:
    case zuFieldKind::Enum: {
        // Base 0 accepts prefixes, so "0x10" is 16 and "010" is 8.
        long long v = std::strtoll(word, &end, 0);
        if (end == word || *end || errno == ERANGE) return false;
        // The limits follow from the element size: 1 byte gives -128 to 127. Eight bytes are
        // handled apart because the shift would not fit the type.
        const long long lo = size >= 8 ? LLONG_MIN : -(1LL << (size * 8 - 1));
        const long long hi = size >= 8 ? LLONG_MAX : (1LL << (size * 8 - 1)) - 1;
        if (v < lo || v > hi) return false;
        std::memcpy(out, &v, size); // little-endian: the low bytes
        return true;
    }
    case zuFieldKind::UnsignedChar:
    case zuFieldKind::UnsignedShort:
    case zuFieldKind::UnsignedInt:
    case zuFieldKind::UnsignedLong: {
        // strtoull accepts a minus sign and wraps the value, so "-1" would otherwise become the
        // largest number.
        if (*word == '-') return false;
        unsigned long long v = std::strtoull(word, &end, 0);
        if (end == word || *end || errno == ERANGE) return false;
        // For 2 bytes the largest value allowed is 65535. At 8 bytes strtoull has already checked
        // the range.
        if (size < 8 && v > (1ULL << (size * 8)) - 1) return false;
        std::memcpy(out, &v, size);
        return true;
    }
    default: return false;
    }
}

} // namespace

// Looks up an object supplied by the user of the shader. The data it reads from is set only for
// the length of configureShader, so outside that call the result is null.
zuObject* zuIniShaderFactory::findMapping(const char* name) const
{
    zuObjectStringMap* map = _data ? _data->getObjectMappings() : nullptr;
    return map && name ? map->lookup(name) : nullptr;
}

// Creates an object of the class named by the section's "type" key, fills in the fields listed
// under "fields", and may share it through the cache. One field that cannot be read makes the
// whole result null, so callers never get a half-filled object.
zuSmartPointer<zuObject> zuIniShaderFactory::generateObject(const char* section, bool fromUser)
{
    if (!_implementation || !section || _depth >= kMaxSectionNesting) return {};
    // The count goes down again in the destructor, which covers all the early returns below.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(_depth);
    const int s = _implementation->findSection(section);
    if (s < 0) return {};
    std::string typeName;
    if (!_implementation->getValue(s, "type", typeName, "")) return {};
    zuMetaObject* type = zuMetaObject::findType(typeName.c_str());
    if (!type) return {};
    // Checked before the instance is made, so a class outside the list is never constructed on
    // behalf of a description.
    if (!isCreatableClass(type)) {
        zuReportWarning("shader description \"%s\": section \"%s\" names class \"%s\", which a description "
                        "may not create",
                        _implementationName.c_str(), section, typeName.c_str());
        return {};
    }
    zuSmartPointer<zuObject> object = type->createInstanceRef(_mp);
    if (!object) return {};
    zuSmartPointer<zuStringRefList> fields = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
    _implementation->getValue(s, "fields", fields.get());
    for (int i = 0, n = fields->getCount(); i < n; ++i) {
        const char* name = fields->get(i).c_str();
        zuMetaField* field = type->getMetaField(name);
        // Passes fromUser by reference: a field taken from a user value sets it to true, which
        // changes the sharing default below.
        if (!field || !readFieldValue(s, name, object, field, fromUser)) return {};
    }
    // An object built purely from the description counts as constant and may be shared; one
    // holding user values does not. The "const" key overrides either default.
    bool isConst = !fromUser;
    _implementation->getValue(s, "const", isConst, !fromUser);
    if (!isConst) return object;
    if (zuObject* cached = _cachedObjects->lookup(section)) {
        // The cached object is handed out only if it has the same type and equal fields. Otherwise
        // the new object is returned and the cache keeps the one it has.
        if (cached->getType() == object->getType() && cached->isAlikeShallow(object)) return cached;
        return object;
    }
    _cachedObjects->add(section, object);
    return object;
}

zuSmartPointer<zuObject> zuIniShaderFactory::evaluateFunction(const char* section)
{
    // Holds the function object while evaluate runs. If the section describes some other class,
    // the cast gives null and so does this method.
    zuSmartPointer<zuObject> generated = generateObject(section, false);
    auto* function = zuShaderFunction::dynamicCast(generated.get());
    return function ? function->evaluate() : zuSmartPointer<zuObject>();
}

// Builds a list from words, which are section names for an object list and plain values for a data
// list. A single bad word gives null rather than a shorter list. For objects, names receives the
// section names in matching order, as mapProcessorFields needs them.
zuSmartPointer<zuObject> zuIniShaderFactory::fillList(zuMetaObject* type, const zuStringRefList& words,
                                                      zuStringRefList* names)
{
    const int n = words.getCount();
    if (n > kMaxListWords) return {};
    zuSmartPointer<zuObject> list = type->createInstanceRef(_mp);
    if (!list) return {};
    if (isObjectList(type)) {
        auto* objects = static_cast<Qel::Core::zuObjectList*>(list.get());
        const zuMetaObject* element = type->getElementType();
        for (int i = 0; i < n; ++i) {
            zuSmartPointer<zuObject> o = generateObject(words.get(i).c_str(), false);
            // An element type of null means the list puts no limit on its elements.
            if (!o || (element && !o->isOfType(element))) return {};
            objects->append(o);
            if (names) names->append(words.get(i));
        }
        return list;
    }
    if (!isDataList(type)) return {};
    auto* data = static_cast<Qel::Core::zuDataList*>(list.get());
    // convertWord writes one scalar straight into the element, at most eight bytes wide. A list of
    // 12-byte vectors is therefore refused.
    const size_t size = type->getElementSize();
    if (size == 0 || size > 8) return {}; // records are not filled from words
    if (!data->setCount(n)) return {};
    for (int i = 0; i < n; ++i)
        if (!convertWord(words.get(i).c_str(), type->getElementKind(), size, data->getElement(i))) return {};
    return list;
}

// Fills one field from one of four keys: a user value, a literal value or section name, the text
// of a file, or the result of a function. False makes generateObject drop the object, so a field
// already written at that point does no harm.
bool zuIniShaderFactory::readFieldValue(int section, const char* field, zuObject* object,
                                        zuMetaField* metaField, bool& fromUser)
{
    const std::string userKey = keyOf(field, ".userValue"), valueKey = keyOf(field, ".value"),
                      fileKey = keyOf(field, ".file"), functionKey = keyOf(field, ".function");
    const bool hasUser = _implementation->hasKey(section, userKey.c_str());
    const bool hasValue = _implementation->hasKey(section, valueKey.c_str());
    const bool hasFile = _implementation->hasKey(section, fileKey.c_str());
    const bool hasFunction = _implementation->hasKey(section, functionKey.c_str());
    // Exactly one form must be present. A field listed without a key, or given both ".value" and
    // ".file", fails.
    if (int(hasUser) + int(hasValue) + int(hasFile) + int(hasFunction) != 1) return false;
    std::string value;
    if (hasUser) {
        // Tells generateObject that this object depends on the user's data, so that by default it
        // stays out of the cache.
        fromUser = true;
        _implementation->getValue(section, userKey.c_str(), value, "");
        zuObject* found = findMapping(value.c_str());
        if (!found) return false;
        // A pump is looked up under the name of the value with a suffix: "color" leads to
        // "color_dataPump". Without one the value is set once and no binding is made.
        auto* pump = zuDataPumpInterface::dynamicCast(findMapping((value + "_dataPump").c_str()));
        if (!setValueCheck(object, metaField, found, pump)) return false;
    } else if (hasValue) {
        _implementation->getValue(section, valueKey.c_str(), value, "");
        switch (metaField->getKind()) {
        case zuFieldKind::ObjectRef: {
            zuMetaObject* type = metaField->getReferencedType();
            zuSmartPointer<zuObject> o;
            // For a list field the value is a row of words; for other references it is the name of
            // a single section.
            if (isObjectList(type) || isDataList(type)) {
                zuSmartPointer<zuStringRefList> words = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
                _implementation->getValue(section, valueKey.c_str(), words.get());
                o = fillList(type, *words, nullptr);
            } else {
                o = generateObject(value.c_str(), false);
            }
            // The class is checked before the assignment, since the section named in the
            // description could describe an object of some other class.
            if (!o || (type && !o->isOfType(type))) return false;
            metaField->setObject(object, o);
            break;
        }
        case zuFieldKind::String: metaField->setString(object, value.c_str()); break;
        case zuFieldKind::ObjectRefArray:
        case zuFieldKind::RawRef:
        case zuFieldKind::MemoryRef:
        case zuFieldKind::Compound: return false;
        case zuFieldKind::Enum: {
            int v = 0;
            Qel::Core::zuMetaEnum* e = metaField->getMetaEnum();
            // The text is tried as the name of an enum value first. If that fails, setFromText
            // gets a chance to read it.
            if (e && e->getEnumValue(value.c_str(), v) == Qel::Core::kSuccess) {
                static_cast<Qel::Core::zuEnumMetaField*>(metaField)->set(object, int32_t(v));
                break;
            }
            if (!metaField->setFromText(object, value.c_str())) return false;
            break;
        }
        default:
            if (!metaField->setFromText(object, value.c_str())) return false;
            break;
        }
    } else if (hasFile) {
        // The field receives the contents of the file, not its name, which makes sense only for a
        // string.
        if (metaField->getKind() != zuFieldKind::String) return false;
        _implementation->getValue(section, fileKey.c_str(), value, "");
        zuSmartPointer<zuStringValue> text = loadTextFile(value.c_str());
        if (!text) return false;
        metaField->setString(object, text->getValue());
    } else {
        _implementation->getValue(section, functionKey.c_str(), value, "");
        // The result goes through the same checks as a user value, but without a pump.
        zuSmartPointer<zuObject> result = evaluateFunction(value.c_str());
        if (!result || !setValueCheck(object, metaField, result, nullptr)) return false;
    }
    // Runs after the field has been written, whichever of the four forms supplied the value, and
    // is skipped when the field failed.
    if (metaField->_invarianceFunction) metaField->_invarianceFunction(object, metaField);
    return true;
}

// Reads a whole object for a pass, much as readFieldValue does for a field, but returns it
// together with the names it came from. Those names let mapProcessorFields match it with the
// processor's fields. Null means a missing, ambiguous or unsuitable value.
zuSmartPointer<zuObject> zuIniShaderFactory::readObjectValue(int section, const char* key, zuMetaObject* type,
                                                             zuStringRefList* names)
{
    names->removeAll();
    const std::string userKey = keyOf(key, ".userValue"), valueKey = keyOf(key, ".value"),
                      fileKey = keyOf(key, ".file"), functionKey = keyOf(key, ".function");
    const bool hasUser = _implementation->hasKey(section, userKey.c_str());
    // The value may stand under the plain key or the ".value" key. If both exist, the plain one is
    // read and the other ignored.
    const char* plainKey = _implementation->hasKey(section, key) ? key : valueKey.c_str();
    const bool hasValue = _implementation->hasKey(section, plainKey);
    const bool hasFunction = _implementation->hasKey(section, functionKey.c_str());
    // A file supplies text, and an object is wanted here, so the file form is refused.
    if (_implementation->hasKey(section, fileKey.c_str())) return {};
    if (int(hasUser) + int(hasValue) + int(hasFunction) != 1) return {};
    std::string value;
    if (hasUser) {
        _implementation->getValue(section, userKey.c_str(), value, "");
        zuObject* found = findMapping(value.c_str());
        if (!found || !found->isOfType(type)) return {};
        names->append(zuStringRef(value));
        return found;
    }
    if (hasValue) {
        if (isObjectList(type) || isDataList(type)) {
            zuSmartPointer<zuStringRefList> words = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
            _implementation->getValue(section, plainKey, words.get());
            return fillList(type, *words, names);
        }
        _implementation->getValue(section, plainKey, value, "");
        zuSmartPointer<zuObject> o = generateObject(value.c_str(), false);
        if (!o || !o->isOfType(type)) return {};
        names->append(zuStringRef(value));
        return o;
    }
    _implementation->getValue(section, functionKey.c_str(), value, "");
    zuSmartPointer<zuObject> result = evaluateFunction(value.c_str());
    if (!result || !result->isOfType(type)) return {};
    names->append(zuStringRef(value));
    return result;
}

// A reference field takes the object itself. Other fields get a copy of the contents of the
// object's "_value" field, so an integer object can fill an integer field. A null value is
// accepted for references only.
bool zuIniShaderFactory::setValueCheck(zuObject* target, zuMetaField* field, zuObject* value,
                                       zuDataPumpInterface* pump)
{
    if (!target || !field) return false;
    if (field->getKind() == zuFieldKind::ObjectRef) {
        zuMetaObject* type = field->getReferencedType();
        if (value && type && !value->isOfType(type)) return false;
        field->setObject(target, value);
    } else {
        zuMetaField* source = value ? value->getType()->getMetaField("_value") : nullptr;
        // The bytes are copied without conversion, so kind and array count have to agree: an
        // integer object cannot fill a float field.
        if (!source || source->getKind() != field->getKind() ||
            source->getArrayCount() != field->getArrayCount() || field->isReference())
            return false;
        field->copyValueRaw(field->getValueAddress(target), source->getValueAddress(value));
        // The raw copy goes round the field's setter, so the change has to be announced by hand.
        field->notifyChanged(target);
    }
    if (pump) {
        zuMetaField* source = pump->getSourceMetaField();
        // The pump has to deliver the same kind as the field holds. The value is already stored by
        // now, so false here does not mean the target is unchanged.
        if (!source || source->getKind() != field->getKind() || !_data) return false;
        zuSmartPointer<zuDataPump> binding = zuAdopt(zuDataPump::_instantiateFromPool(_mp));
        binding->setInterface(pump);
        binding->setDestination(target, field->getName());
        // The pump list is created when the first binding needs it.
        if (!_data->getDataPumps())
            _data->setDataPumps(zuAdopt(Qel::Utils::zuDataPumpInfo::_instantiateFromPool(_mp)));
        _data->getDataPumps()->appendDataPump(binding);
    }
    return true;
}

// Makes the processor refer to the same objects as the passes. values and fields are parallel: if
// processor field "tex" was given as "tex0" and a pass list holds an object named "tex0", the
// field is set to that object. Without this the two could hold separate instances made from one
// section.
void zuIniShaderFactory::mapProcessorFields(zuShaderProcessor* processor,
                                            Qel::Core::zuObjectListBase* objects, zuStringRefList* names,
                                            zuStringRefList* values, zuStringRefList* fields)
{
    if (!processor || !objects || !names || !values || !fields) return;
    // The counts can differ, because a user value or function result comes with one name for the
    // whole list.
    const int n = std::min(objects->getCount(), names->getCount());
    for (int i = 0; i < n; ++i) {
        zuObject* o = objects->get(i);
        const int p = values->find(names->get(i));
        if (!o || p < 0 || p >= fields->getCount()) continue;
        zuMetaField* field = processor->getType()->getMetaField(fields->get(p).c_str());
        if (!field || field->getKind() != zuFieldKind::ObjectRef) continue;
        zuMetaObject* type = field->getReferencedType();
        // An object of the wrong class leaves the field with the value it already had.
        if (!type || o->isOfType(type)) field->setObject(processor, o);
    }
}

// Writes the user's integers, floats and booleans into the driver database as text, under the
// names they have in the map. Objects of other types are passed over.
void zuIniShaderFactory::addUserParameters(zuDriverDatabase* database, zuObjectStringMap* map)
{
    if (!database || !map) return;
    char text[64];
    for (int i = 0, n = map->getCount(); i < n; ++i) {
        zuObject* o = map->getObject(i);
        if (auto* v = Qel::Utils::zuIntObject::dynamicCast(o)) {
            snprintf(text, sizeof text, "%d", v->getValue());
            database->setSubProperty(zuDriverDatabase::kIntParameter, map->getName(i), text);
        } else if (auto* f = Qel::Utils::zuFloatObject::dynamicCast(o)) {
            // The longest float takes 39 digits, a point, six decimals and a sign, 47 characters,
            // so the buffer is large enough.
            snprintf(text, sizeof text, "%f", double(f->getValue()));
            database->setSubProperty(zuDriverDatabase::kFloatParameter, map->getName(i), text);
        } else if (auto* b = Qel::Utils::zuBoolObject::dynamicCast(o)) {
            database->setSubProperty(zuDriverDatabase::kBoolParameter, map->getName(i),
                                     b->getValue() ? "true" : "false");
        }
    }
}

void zuIniShaderFactory::addChildMappings(zuObjectStringMap* map, const char* name, zuGroup* group)
{
    if (!map || !name || !group) return;
    // An entry from an earlier configuration may point to another group's children, so it goes
    // before the new one is added.
    map->remove(name);
    map->add(name, group->getChildList());
}

void zuIniShaderFactory::applyConfigurationSettings(const char* file, zuRegistry* implementation, int section,
                                                    zuCapabilityManager* capabilities,
                                                    zuObjectStringMap* mappings)
{
    zuSmartPointer<zuDriverDatabase> database = loadDriverFile(file);
    if (!database) return;
    if (capabilities) capabilities->setDriverDatabase(database);
    // The user's parameters have to be in the database before the settings are applied, so that
    // the settings can depend on them.
    addUserParameters(database, mappings);
    database->applySettings(implementation, section, true);
}

// Builds the shader's data from the loaded description: configuration section, implementation
// section, processor, then the passes. The steps depend on that order, and the first one that
// fails returns false, leaving the passes read so far in place for configureShader to deal with.
bool zuIniShaderFactory::doConfigure(zuSimpleShader* shader, zuCapabilityManager* capabilities)
{
    zuShaderData* data = shader->getShaderData();
    if (!data) return false;
    // The old passes go before anything is read, so none of them can mix with the new
    // configuration.
    data->removeAll();
    shader->reset();
    const int configuration = _implementation->findSection("configuration");
    if (configuration < 0) return false;
    zuObjectStringMap* mappings = _data ? _data->getObjectMappings() : nullptr;
    // The settings are applied to the configuration section itself, so this has to come before the
    // "implementation" key is read: they may change which implementation is chosen.
    const std::string configurationFile = getConfigurationFileName();
    if (!configurationFile.empty())
        applyConfigurationSettings(configurationFile.c_str(), _implementation, configuration, capabilities,
                                   mappings);
    // Has to precede the first object created from a section, so that a user value naming
    // "shader_childList" finds the children of this shader.
    addChildMappings(mappings, "shader_childList", shader);

    std::string implementationName;
    if (!_implementation->getValue(configuration, "implementation", implementationName, "")) return false;
    const int implementation = _implementation->findSection(implementationName.c_str());
    if (implementation < 0) return false;
    zuSmartPointer<zuStringRefList> passes = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
    if (!_implementation->getValue(implementation, "passes", passes.get())) return false;
    const int passCount = passes->getCount();
    if (passCount > kMaxListWords) return false;

    // The processor and the values its fields are bound to.
    zuSmartPointer<zuStringRefList> values = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
    zuSmartPointer<zuStringRefList> fields = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
    zuSmartPointer<zuShaderProcessor> processor;
    std::string processorName;
    if (_implementation->getValue(implementation, "processor", processorName, "")) {
        // Passing true keeps the processor out of the cache unless its section sets "const", since
        // its fields are bound to the objects of this one shader.
        processor = zuShaderProcessor::dynamicCast(generateObject(processorName.c_str(), true).get());
        const int ps = processor ? _implementation->findSection(processorName.c_str()) : -1;
        zuSmartPointer<zuStringRefList> names = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
        if (ps >= 0) _implementation->getValue(ps, "fields", names.get());
        for (int i = 0, n = names->getCount(); i < n; ++i) {
            const char* field = names->get(i).c_str();
            std::string value;
            // Notes which name each processor field was given, at the same index in both lists.
            // Fields filled from a user value or a file are left out and so are never rebound.
            if (_implementation->getValue(ps, keyOf(field, ".value").c_str(), value, "") ||
                _implementation->getValue(ps, keyOf(field, ".function").c_str(), value, "")) {
                values->append(zuStringRef(value));
                fields->append(names->get(i));
            }
        }
    }
    // A missing or unusable processor section is no error; a plain processor takes its place.
    if (!processor) processor = zuAdopt(zuShaderProcessor::_instantiateFromPool(_mp));
    bool useRenderPackage = false;
    if (_implementation->getValue(implementation, "useRenderPackage", useRenderPackage, false))
        shader->setRenderPackageState(useRenderPackage);
    shader->setShaderProcessor(processor);
    // Must come before the loop below, which stores lists by pass index.
    data->setPassCount(passCount);

    zuMetaObject* attrListType = zuAttrList::getClassMetaSafe();
    zuSmartPointer<zuStringRefList> names = zuAdopt(zuStringRefList::_instantiateFromPool(_mp));
    // Reads one list of a pass and at once binds the processor to the objects in it, while names
    // still describes that list; the next read clears it. The cast relies on callers asking for
    // list types only.
    auto read = [&](int section, const char* key, zuMetaObject* type) {
        zuSmartPointer<zuObject> o = readObjectValue(section, key, type, names);
        if (o)
            mapProcessorFields(processor, static_cast<Qel::Core::zuObjectListBase*>(o.get()), names, values,
                               fields);
        return o;
    };
    // Tells a key that is absent from one that is present but unreadable. A pass without
    // "childNodes" is fine, but one whose "childNodes" cannot be read fails the configuration.
    auto hasAnyKey = [&](int section, const char* key) {
        for (const char* suffix : {"", ".value", ".userValue", ".file", ".function"})
            if (_implementation->hasKey(section, keyOf(key, suffix).c_str())) return true;
        return false;
    };
    for (int i = 0; i < passCount; ++i) {
        shader->setPassState(i, true);
        const int ps = _implementation->findSection(passes->get(i).c_str());
        if (ps < 0) return false;
        zuSmartPointer<zuObject> push, pop;
        // A pass with "pushAttrs" must also have a readable "popAttrs". With "attrs" one list
        // serves for both pushing and popping.
        if (hasAnyKey(ps, "pushAttrs")) {
            push = read(ps, "pushAttrs", attrListType);
            pop = push ? read(ps, "popAttrs", attrListType) : zuSmartPointer<zuObject>();
        } else {
            push = pop = read(ps, "attrs", attrListType);
        }
        if (!push || !pop) return false;
        zuSmartPointer<zuObject> children;
        if (hasAnyKey(ps, "childNodes")) {
            children = read(ps, "childNodes", zuNodeList::getClassMetaSafe());
            if (!children) return false;
        }
        data->setPushList(i, static_cast<zuAttrList*>(push.get()));
        data->setPopList(i, static_cast<zuAttrList*>(pop.get()));
        // Without "childNodes" the pass gets a null child list.
        data->setChildList(i, static_cast<zuNodeList*>(children.get()));
    }
    return true;
}

// Returns true only if the description itself was used. On failure the base class configures the
// shader instead, yet the result is still false, so callers can tell the two cases apart.
bool zuIniShaderFactory::configureShader(zuSimpleShader* shader, zuInterpretedShaderData* data,
                                         zuCapabilityManager* capabilities)
{
    if (!shader) return false;
    // These two references keep the factory and the shader alive until the end, even if
    // configuring drops the last reference held elsewhere.
    zuSmartPointer<zuIniShaderFactory> self(this);
    zuSmartPointer<zuSimpleShader> held(shader);
    bool configured = false;
    if (loadImplementationFile(true)) {
        // The helper methods read the data and the memory pool from these members, so they are set
        // before doConfigure and cleared before returning; the factory keeps no pointer to a
        // shader's data between calls.
        _data = data;
        _mp = shader->getMemoryPool();
        configured = doConfigure(shader, capabilities);
    }
    if (!configured) zuShaderFactory::configureShader(shader, data, capabilities);
    _data = nullptr;
    _mp = nullptr;
    return configured;
}

} // namespace Qel::Sg
