#pragma once
// Base of the import passes: each recognises one kind of COLLADA element
// and builds a tree builder for it (element and sub passes), or works on
// the whole scene before and after the walk (write passes).
#include <zuexp/zuImpTreeBuilder.h>

#include "nuvra/memory.h"

class daeElement;

namespace Qel::Exp {
class zuImpSceneGraphBuilder;
}

namespace collada {

using Qel::Core::zuSmartPointer;
using Qel::Exp::zuImpSceneGraphBuilder;
using Qel::Exp::zuImpTreeBuilder;

class ColladaImporter;

class ExportPass : public nuvra::HostAllocated {
public:
    using BuilderRef = zuSmartPointer<zuImpTreeBuilder>;

    // Builds a tree builder for the current element; none in the base.
    virtual BuilderRef createForCurrent() { return {}; }
    virtual ~ExportPass() = default;
    // Binds the pass to the driver and appends it to one of its lists (the
    // base: the sub-pass list).
    virtual bool attach(ColladaImporter& driver);
    virtual bool isNamed(const char* name) const = 0;
    virtual bool acceptsCurrent() { return true; }
    virtual BuilderRef build(daeElement*) { return {}; }
    virtual bool accepts(daeElement*) { return false; }
    virtual bool visitsChildren() { return false; }
    virtual bool runsSubPasses() { return false; }
    virtual void finish() {}
    // Write passes: a builder for the scene before the walk, and the work
    // after it.
    virtual BuilderRef beforeWalk() { return {}; }
    virtual BuilderRef afterWalk() { return {}; }

    // Sets the element the next questions are about (time: always 0 here)
    // and refreshes the scene graph builder from the driver.
    void setCurrent(daeElement* element, double time = 0);
    daeElement* currentElement() const { return current; }
    ColladaImporter* importer() const { return driver; }
    zuImpSceneGraphBuilder* builderRoot() const { return root; }

protected:
    daeElement* current = nullptr;
    double time = 0;
    ColladaImporter* driver = nullptr;
    zuImpSceneGraphBuilder* root = nullptr;
};

} // namespace collada
