// The instancing pass: geometry nodes with equal names share one node. The
// first geometry met for a name is kept; every later one is replaced, in
// each of its group parents, by the first (appended as the group's last
// child).
#pragma once

#include <zuoptext/zuExtensionBase.h>

namespace Qel::OptExtension {

class zuInstanceGeometriesByName : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuInstanceGeometriesByName)
public:
    bool configure(int) override { return true; }
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;

    // The order of the list: byte-wise comparison of the names as unsigned
    // characters (negative, 0, positive).
    static int compareByName(const zuGeometry* a, const zuGeometry* b);

    Qel::Sg::zuGeometryList* getGeometryList() const { return _geometryList; }

    ZU_FIELD_HANDLE(ObjectRef, geometryList);

protected:
    // The first geometry met for each name, sorted by name; not written to files.
    zuSmartPointer<Qel::Sg::zuGeometryList> _geometryList;
};

} // namespace Qel::OptExtension
