// Groups that choose or shape what their children contribute: the time
// switch (one child at a time by elapsed time), the level of detail (one
// child by distance from the eye, with hysteresis) and the billboard
// (children turned to face the eye). Matrices use row vectors.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuTraversal.h>

namespace Qel::Sg {

// Ascending double values (the time switch's times).
class zuSpecialDoubleList : public Qel::Core::zuTDataList<double> {
    ZU_DECLARE_CLASS(zuSpecialDoubleList)
public:
    // 0 for an empty list or x <= the first value; the last index holding x
    // when x is a value; else the index of the first value above x (the
    // count when x is above every value).
    int findIndex(double x) const;
    // The first index whose value is not less than x (the count when all are).
    int lowerBound(double x) const;
};

class zuTimeSwitch : public zuGroup {
    ZU_DECLARE_CLASS(zuTimeSwitch)
public:
    enum PLAY_MODE { REPEAT = 0, CLAMP = 1, BOUNCE = 2 };
    static zuMetaEnum* getPLAY_MODEMetaEnum();

    bool isChildrenOrdered() const override { return true; }
    // Adds the child at the place of `seconds` among the times, and the time
    // with it; -1 (and no time) when the child is null or refused.
    int appendChild(zuNode* child, double seconds);
    using zuGroup::appendChild;
    // Removes the child's time with it.
    zuSmartPointer<zuNode> removeChild(int index) override;
    using zuGroup::removeChild;
    // One by one through removeChild, the times going with their children.
    int removeChildren(const std::vector<bool>& marked) override;
    // The child shown at `seconds`; the first call starts the sequence.
    // Child i is shown for local times above time i-1 up to time i.
    zuNode* getNode(double seconds);
    // 0 for an index out of range.
    double getTime(int index) const;
    int getCount() const { return getChildCount(); }
    zuSpecialDoubleList* getTimeList() const { return _timeList; }
    double getStartTime() const { return _startTime; }
    void setStartTime(double t) { _startTime = t; }
    int getPlayMode() const { return _playMode; }
    void setPlayMode(int mode) { _playMode = mode; }

    ZU_FIELD_HANDLE(ObjectRef, timeList);
    ZU_FIELD_HANDLE(Double, startTime);
    ZU_FIELD_HANDLE(Enum, playMode);

protected:
    zuSmartPointer<zuSpecialDoubleList> _timeList;
    double _startTime;
    int32_t _playMode;
};

class zuLod : public zuGroup {
    ZU_DECLARE_CLASS(zuLod)
public:
    bool isChildrenOrdered() const override { return true; }
    virtual int getLastSelectedLod();

    // Ranges are distances; they are stored squared, ascending.
    void appendRange(float distance);
    void insertRange(int index, float distance);
    // The distance of range i (0 for an index out of range).
    float getRange(int index) const;
    // Child i is used between range i and range i + 1; null where no child
    // stands for the range. The choice holds while the distance stays in the
    // range widened by the hysteresis.
    zuNode* select(float squaredDistance);
    Qel::Core::zuFloatList* getRangeList() const { return _rangeList; }
    void setRangeList(Qel::Core::zuFloatList* l)
    {
        _rangeList = l;
        reset();
    }
    Qel::Core::zuFloatList* getHysteresisList() const { return _hysteresisList; }
    void setHysteresisList(Qel::Core::zuFloatList* l)
    {
        _hysteresisList = l;
        reset();
    }
    const zuVec3f& getCenter() const { return _center; }
    void setCenter(const zuVec3f& c) { _center = c; }

    void reset() override;
    void postFileRead() override;
    void transform(const zuMatrix44f& m) override;

    ZU_FIELD_HANDLE(ObjectRef, rangeList);
    ZU_FIELD_HANDLE(ObjectRef, lastRange);
    ZU_FIELD_HANDLE(Int, lastIndex);
    ZU_FIELD_HANDLE(Float, lastLower);
    ZU_FIELD_HANDLE(Float, lastUpper);
    ZU_FIELD_HANDLE(Vec3f, center);
    ZU_FIELD_HANDLE(ObjectRef, hysteresisList);

protected:
    zuSmartPointer<Qel::Core::zuFloatList> _rangeList;
    zuSmartPointer<zuNode> _lastRange;
    int _lastIndex;
    float _lastLower;
    float _lastUpper;
    zuVec3f _center;
    zuSmartPointer<Qel::Core::zuFloatList> _hysteresisList;
};

class zuBillboard : public zuGroup {
    ZU_DECLARE_CLASS(zuBillboard)
public:
    enum Mode { ABOUT_UP = 0, ABOUT_AXIS = 1, ABOUT_POINT_WORLD_UP = 2, ABOUT_POINT_EYE_UP = 3 };
    static zuMetaEnum* getModeMetaEnum();

    bool isTransformable() const override { return false; }
    // `out` turns the children to face the eye: `model` is the world matrix
    // of the billboard's parent, `eye` the camera-to-world matrix.
    void computeTransform(zuMatrix44f& out, const zuMatrix44f& model, const zuMatrix44f& eye) const;
    int getMode() const { return _mode; }
    void setMode(int mode) { _mode = mode; }
    const zuVec3f& getAxis() const { return _axis; }
    void setAxis(const zuVec3f& a) { _axis = a; }
    const zuVec3f& getOrigin() const { return _origin; }
    void setOrigin(const zuVec3f& o) { _origin = o; }
    // The model-view attribute a render traversal made for it last.
    Qel::Attrs::zuModelViewMatrixAttr* getCachedAttr() const { return _mvm; }
    void setCachedAttr(Qel::Attrs::zuModelViewMatrixAttr* attr) { _mvm = attr; }

    ZU_FIELD_HANDLE(Int, mode);
    ZU_FIELD_HANDLE(Vec3f, axis);
    ZU_FIELD_HANDLE(Vec3f, origin);
    ZU_FIELD_HANDLE(ObjectRef, mvm);

protected:
    int _mode;
    zuVec3f _axis;
    zuVec3f _origin;
    zuSmartPointer<Qel::Attrs::zuModelViewMatrixAttr> _mvm;
};

// Render-traversal functions of the selecting groups that need nothing but
// the walk itself. A switch visits its active children in order; a time
// switch visits the child shown at the traversal's time. PRUNE and STOP
// behave as in a group walk.
// The billboard matrix of the modes of zuBillboard: `model` is the world
// matrix of the billboard's parent, `eye` the camera-to-world matrix; the
// rows are right, up, forward and the pivot (origin placed by `model`).
void zuComputeBillboardMatrix(zuMatrix44f& out, const zuMatrix44f& model, const zuMatrix44f& eye, int mode,
                              const zuVec3f& axis, const zuVec3f& origin);

ZU_TRAVERSAL_RETURN zuCommonTraverseSwitch(zuTraversal* traversal, zuObject* sw);
ZU_TRAVERSAL_RETURN zuCommonTraverseTimeSwitch(zuTraversal* traversal, zuObject* timeSwitch);

} // namespace Qel::Sg
