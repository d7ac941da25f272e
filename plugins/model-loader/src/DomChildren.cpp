#include "collada/DomChildren.h"

#include <algorithm>
#include <dae.h>
#include <dae/daeElement.h>
#include <typeinfo>

#include <dae/daeMetaAny.h>
#include <dae/daeMetaCMPolicy.h>
#include <dae/daeMetaChoice.h>
#include <dae/daeMetaElement.h>
#include <dae/daeMetaElementAttribute.h>
#include <dae/daeMetaGroup.h>
#include <dae/daeMetaSequence.h>

namespace collada {
namespace {

// The particles of a content model (a member the DOM keeps to its
// policies), read through a pointer to the member.
struct ModelParticles : daeMetaCMPolicy {
    static const daeTArray<daeMetaCMPolicy*>& of(daeMetaCMPolicy* model)
    {
        return model->*(&ModelParticles::_children);
    }
};

// The DOM makes the particles of its content models of a few classes. A
// particle's exact class is told by comparing its type, which costs far
// less than a cast through the class hierarchy; a particle of another
// class is cast.
daeMetaElementAttribute* asElementAttribute(daeMetaCMPolicy* model)
{
    const std::type_info& type = typeid(*model);
    if (type == typeid(daeMetaElementArrayAttribute) || type == typeid(daeMetaElementAttribute))
        return static_cast<daeMetaElementAttribute*>(model);
    if (type == typeid(daeMetaSequence) || type == typeid(daeMetaChoice) || type == typeid(daeMetaGroup) ||
        type == typeid(daeMetaAny))
        return nullptr;
    return dynamic_cast<daeMetaElementAttribute*>(model);
}

bool isSequence(daeMetaCMPolicy* model)
{
    const std::type_info& type = typeid(*model);
    if (type == typeid(daeMetaSequence)) return true;
    if (type == typeid(daeMetaElementArrayAttribute) || type == typeid(daeMetaElementAttribute) ||
        type == typeid(daeMetaChoice) || type == typeid(daeMetaGroup) || type == typeid(daeMetaAny))
        return false;
    return dynamic_cast<daeMetaSequence*>(model) != nullptr;
}

// Appends the elements an element attribute holds for `parent`, read
// through the attribute's own accessors: the DOM keeps each as a reference
// in an array typed after the child's class.
void appendAttributeElements(daeMetaElementAttribute* attribute, daeElement* parent,
                             std::vector<daeElement*>& out)
{
    const daeInt count = attribute->getCount(parent);
    for (daeInt i = 0; i < count; ++i) {
        const daeMemoryRef slot = attribute->get(parent, i);
        if (daeElement* child = slot ? reinterpret_cast<const daeElementRef*>(slot)->cast() : nullptr)
            out.push_back(child);
    }
}

// Appends the children the model holds for `parent` in the order the DOM
// lists them (a sequence in the order of its particles, each particle's
// elements in order); false for a model of another kind.
bool appendModelChildren(daeMetaCMPolicy* model, daeElement* parent, std::vector<daeElement*>& out)
{
    if (daeMetaElementAttribute* attribute = asElementAttribute(model)) {
        appendAttributeElements(attribute, parent, out);
        return true;
    }
    if (isSequence(model)) {
        const daeTArray<daeMetaCMPolicy*>& particles = ModelParticles::of(model);
        for (size_t i = 0; i < particles.getCount(); ++i)
            if (!appendModelChildren(particles[i], parent, out)) return false;
        return true;
    }
    return false;
}

// Lists the places of the attribute (of the model and its particles) that
// hold a child.
void listPlaces(daeMetaElementAttribute* attribute, daeElement* parent,
                std::vector<std::pair<const daeElement*, daeElementRef*>>& out)
{
    const daeInt count = attribute->getCount(parent);
    for (daeInt i = 0; i < count; ++i) {
        auto* place = reinterpret_cast<daeElementRef*>(attribute->get(parent, i));
        if (place && place->cast()) out.emplace_back(place->cast(), place);
    }
}

void listModelAttributes(daeMetaCMPolicy* model, std::vector<daeMetaElementAttribute*>& out)
{
    if (!model) return;
    if (daeMetaElementAttribute* attribute = asElementAttribute(model)) {
        out.push_back(attribute);
        return;
    }
    const daeTArray<daeMetaCMPolicy*>& particles = ModelParticles::of(model);
    for (size_t i = 0; i < particles.getCount(); ++i) listModelAttributes(particles[i], out);
}

} // namespace

std::vector<daeMetaElementAttribute*> PlaceLayouts::attributesOf(daeMetaElement* meta)
{
    std::vector<daeMetaElementAttribute*> attributes;
    if (!meta) return attributes;
    // Types with choices list their children once more, in document order.
    if (daeMetaElementArrayAttribute* contents = meta->getContents()) attributes.push_back(contents);
    listModelAttributes(meta->getCMRoot(), attributes);
    return attributes;
}

const std::vector<daeMetaElementAttribute*>& PlaceLayouts::of(daeMetaElement* meta)
{
    const auto known = layouts.find(meta);
    if (known != layouts.end()) return known->second;
    return layouts.emplace(meta, attributesOf(meta)).first->second;
}

ChildPlaces::ChildPlaces(daeElement* parent, PlaceLayouts* layouts)
{
    daeMetaElement* meta = parent ? parent->getMeta() : nullptr;
    if (!meta) return;
    const auto listAll = [&](const std::vector<daeMetaElementAttribute*>& attributes) {
        for (daeMetaElementAttribute* attribute : attributes) listPlaces(attribute, parent, places);
    };
    if (layouts)
        listAll(layouts->of(meta));
    else
        listAll(PlaceLayouts::attributesOf(meta));
    std::sort(places.begin(), places.end());
}

bool ChildPlaces::drop(const daeElement* child)
{
    const auto first =
        std::lower_bound(places.begin(), places.end(), std::make_pair(child, (daeElementRef*)nullptr));
    auto end = first;
    while (end != places.end() && end->first == child) ++end;
    if (first == end || !first->second->cast()) return false;
    // Held until every place is empty, so that it goes only then.
    const daeElementRef held(const_cast<daeElement*>(child));
    for (auto it = first; it != end; ++it) *it->second = nullptr;
    return true;
}

std::vector<daeElement*> childElements(daeElement* e)
{
    std::vector<daeElement*> out;
    appendChildElements(e, out);
    return out;
}

void appendChildElements(daeElement* e, std::vector<daeElement*>& out)
{
    daeMetaElement* meta = e ? e->getMeta() : nullptr;
    if (!meta) return;
    // The DOM keeps the children of a type with choices in one array, in
    // document order; a sequence's children are in the arrays of its
    // particles. Its own listing checks every child against those listed
    // before it, which takes time in the square of the children.
    if (daeMetaElementArrayAttribute* contents = meta->getContents()) {
        appendAttributeElements(contents, e, out);
        return;
    }
    const std::size_t start = out.size();
    daeMetaCMPolicy* model = meta->getCMRoot();
    if (!model || appendModelChildren(model, e, out)) return;
    out.resize(start);
    daeTArray<daeSmartRef<daeElement>> kids = e->getChildren();
    out.reserve(start + kids.getCount());
    for (size_t i = 0; i < kids.getCount(); ++i)
        if (kids[i]) out.push_back(kids[i]);
}

} // namespace collada
