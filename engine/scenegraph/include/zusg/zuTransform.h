// Groups that move their subgraph or its time: the transform (a matrix,
// optionally taken from a transform source each frame, applied to the
// model-view matrix, a vertex-blend matrix unit or a texture matrix unit),
// the transform recorder (keeps the matrices a render traversal passed it
// with), and the time transform (shifts and scales the time its subgraph
// sees). Also the transform lists and the traversal's stack of transforms.
#pragma once

#include <zucore/zuMatrixAttrs.h>
#include <zusg/zuGroup.h>
#include <zusg/zuTransformSource.h>
#include <zusg/zuTraversal.h>

namespace Qel::Sg {

class zuTransform : public zuGroup {
    ZU_DECLARE_CLASS(zuTransform)
public:
    enum TARGET {
        MODEL_VIEW_MATRIX = 0,
        VERTEX_BLEND_MATRIX_0 = 1,
        VERTEX_BLEND_MATRIX_1 = 2,
        VERTEX_BLEND_MATRIX_2 = 3,
        VERTEX_BLEND_MATRIX_3 = 4,
        VERTEX_BLEND_MATRIX_4 = 5,
        VERTEX_BLEND_MATRIX_5 = 6,
        VERTEX_BLEND_MATRIX_6 = 7,
        VERTEX_BLEND_MATRIX_7 = 8,
        TEXTURE_MATRIX_0 = 9,
        TEXTURE_MATRIX = 9,
        TEXTURE_MATRIX_1 = 10,
        TEXTURE_MATRIX_2 = 11,
        TEXTURE_MATRIX_3 = 12,
        TEXTURE_MATRIX_4 = 13,
        TEXTURE_MATRIX_5 = 14,
        TEXTURE_MATRIX_6 = 15,
        TEXTURE_MATRIX_7 = 16,
    };
    static zuMetaEnum* getTARGETMetaEnum();

    // ---- virtual operations added after isChildrenOrdered, in slot order ----
    virtual void setMatrix(const zuMatrix44f* m);
    virtual void setTarget(int target) { _target = target; }
    // With a source: the source writes its matrix for `time` into _m.
    virtual void update(int64_t time);

    // False with two or more parents or a target other than the model-view
    // matrix; else the source's answer, true without a source.
    bool isTransformable() const override;
    // With a source the source is transformed; else _m becomes _m x m.
    // The children are not visited.
    void transform(const zuMatrix44f& m) override;
    unsigned int getInherantFlags() override { return HAS_TRANSFORM; }
    // With a source: the source is reset and _m becomes the identity.
    void reset() override;

    const zuMatrix44f* getMatrix() const { return &_m; }
    zuMatrix44f* getMatrix() { return &_m; }
    int getTarget() const { return _target; }
    zuTransformSource* getTransformSource() const { return _transformInput; }
    void setTransformSource(zuTransformSource* source) { _transformInput = source; }
    Qel::Attrs::zuVisualAttribute* getCachedAttr() const { return _mvm; }
    void setCachedAttr(Qel::Attrs::zuVisualAttribute* attr) { _mvm = attr; }

    ZU_FIELD_HANDLE(Matrix44f, m);
    ZU_FIELD_HANDLE(Int, target);
    ZU_FIELD_HANDLE(ObjectRef, mvm);
    ZU_FIELD_HANDLE(ObjectRef, transformInput);

protected:
    zuMatrix44f _m;
    int _target;
    zuSmartPointer<Qel::Attrs::zuVisualAttribute> _mvm;
    zuSmartPointer<zuTransformSource> _transformInput;
};

// Keeps the world matrix and the model-view matrix at which a render
// traversal passed it last (both the identity until then).
class zuTransformRecorder : public zuGroup {
    ZU_DECLARE_CLASS(zuTransformRecorder)
public:
    virtual void setMatrix(const zuMatrix44f* m);
    virtual void setMvmMatrix(const zuMatrix44f* m);
    const zuMatrix44f* getMatrix() const { return &_m; }
    const zuMatrix44f* getMvm() const { return &_mvm; }

    ZU_FIELD_HANDLE(Matrix44f, m);
    ZU_FIELD_HANDLE(Matrix44f, mvm);

protected:
    zuMatrix44f _m;
    zuMatrix44f _mvm;
};

// Shifts and scales the time its subgraph sees. The abstract class holds
// the older form of the data (scale, bias in seconds); files that hold it
// are read as zuTimeTransform1_5.
class zuTimeTransform : public zuGroup {
    ZU_DECLARE_CLASS(zuTimeTransform)
public:
    virtual void setScaleAsFloat(float scale) = 0;
    virtual float getScaleAsFloat() = 0;
    virtual void setBiasAsLong(int64_t bias) = 0;
    virtual int64_t getBiasAsLong() = 0;
    virtual int64_t getTransformedTime(int64_t time) = 0;

    void setScale(float scale) { setScaleAsFloat(scale); }
    float getScale() { return getScaleAsFloat(); }
    void setBias(int64_t bias) { setBiasAsLong(bias); }
    int64_t getBias() { return getBiasAsLong(); }

    ZU_FIELD_HANDLE(Double, scale);
    ZU_FIELD_HANDLE(Double, bias);

protected:
    double _scale;
    double _bias;
};

class zuTimeTransform1_5 : public zuTimeTransform {
    ZU_DECLARE_CLASS(zuTimeTransform1_5)
public:
    void setScaleAsFloat(float scale) override { _scaleFloat = scale; }
    float getScaleAsFloat() override { return _scaleFloat; }
    void setBiasAsLong(int64_t bias) override { _biasLong = bias; }
    int64_t getBiasAsLong() override { return _biasLong; }
    // (time in steps of 2^18 ns x scale, truncated) x 2^18 + bias, in
    // signed 64-bit arithmetic (saturating at the ends of the range).
    int64_t getTransformedTime(int64_t time) override;
    // Converts the older form: scale as float, bias from seconds to ns.
    void makeConcrete(zuMetaObject* storedType) override;
    static void zezRegisterUser();

    ZU_FIELD_HANDLE(Float, scaleFloat);
    ZU_FIELD_HANDLE(Long, biasLong);

protected:
    float _scaleFloat;
    int64_t _biasLong;
};

class zuTransformList : public Qel::Core::zuTObjectList<zuTransform> {
    ZU_DECLARE_CLASS(zuTransformList)
};
class zuTransformListList : public Qel::Core::zuTObjectList<zuTransformList> {
    ZU_DECLARE_CLASS(zuTransformListList)
};
class zuNonRefCountedTransformList : public Qel::Core::zuTNonRefCountedObjectList<zuTransform> {
    ZU_DECLARE_CLASS(zuNonRefCountedTransformList)
};
class zuTransformStack : public Qel::Utils::zuTNonRefCountedObjectStack<zuTransform> {
    ZU_DECLARE_CLASS(zuTransformStack)
};

// Render-traversal functions. A transform is updated at the traversal's
// time and its matrix multiplied in front of its target's current matrix
// for the children; a target outside 0..16 walks the children and pushes
// nothing. A recorder records (model-view x inverse view) and the
// model-view. A time transform pushes its transformed time for its
// children.
ZU_TRAVERSAL_RETURN zuCommonTraverseTransform(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseTransformRecorder(zuTraversal* traversal, zuObject* node);
ZU_TRAVERSAL_RETURN zuCommonTraverseTimeTransform(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
