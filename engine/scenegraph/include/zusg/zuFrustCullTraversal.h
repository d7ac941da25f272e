// The render traversal with view-frustum culling: before a node's render
// function runs, its bounding box is tested in clip space against the view
// frustum. Subgraphs wholly outside are skipped, subgraphs wholly inside
// (or inside the outer frustum, the view frustum widened by the culling
// scale) are walked with the plain render functions and no further test,
// and subgraphs that cross the frustum are walked with every node below
// tested again. A node without a bound is never culled.
//
// The composite matrix (model-view x projection) is cached per traversal
// and rebuilt whenever the current model-view or projection attribute is
// another object, or holds another matrix, than the one it was made from:
// pooled attributes reused at the same address never leave it stale. The
// culling scale belongs to the traversal that was given it.
#pragma once

#include <zusg/zuCommonTraversal.h>

namespace Qel::Sg {

class zuFrustCullTraversal : public zuCommonTraversal {
    ZU_DECLARE_CLASS(zuFrustCullTraversal)
public:
    enum FRUST_CULL_TRAVERSAL_FLAG {
        START_BIT = 9,
        FRUST_CULL_START_BIT = 9,
        FRUST_CULL = 512,
        FRUST_CULL_END_BIT = 9,
        END_BIT = 9,
    };
    static zuMetaEnum* getFRUST_CULL_TRAVERSAL_FLAGMetaEnum();

    // Answers of testBox.
    enum BoxClass {
        kBoxInside = 1,
        kBoxOutside = 2,
        kBoxCrossing = 3,
        kBoxInsideOuterFrustum = 5,
    };

    // Classifies the box (min, max) under the composite matrix m (row
    // vectors) against the clip volume -w < x, y, z < w. `outerFactor` is
    // the inverse culling scale: below 1, a crossing box whose corners all
    // lie inside the frustum widened by 1 / outerFactor is kBoxInsideOuterFrustum.
    static int testBox(const zuVec3f& min, const zuVec3f& max, const zuMatrix44f& m,
                       float outerFactor = 1.0f);

    // _compMat = modelView x projection; both are remembered by address
    // and by value.
    void computeCompositeMatrix(const zuMatrix44f* modelView, const zuMatrix44f* projection);
    // True when both are the remembered matrices, at the same address and
    // with the same value.
    bool isCompositeMatrixCurrent(const zuMatrix44f* modelView, const zuMatrix44f* projection) const;
    void invalidateCompositeMatrix()
    {
        _curMVMat = nullptr;
        _curProjectionMat = nullptr;
    }
    const zuMatrix44f& getCompositeMatrix() const { return _compMat; }
    // The composite of the current model-view and projection attributes,
    // rebuilt when needed.
    const zuMatrix44f& updateCompositeMatrix();

    // Accepted when 1 <= s < the scissor-window scale; the traversal's
    // inverse culling scale becomes 1 / s.
    bool setOuterFrustCullScale(float s);
    float getOuterFrustCullScale() const { return _outerFrustCullScale; }
    // Accepted when 1 <= s and s > the culling scale.
    bool setOuterScissorWindowScale(float s);
    float getOuterScissorWindowScale() const { return _outerScissorWindowScale; }
    float getOuterFactor() const { return _outerFactor; }
    Qel::Attrs::zuClippingStateAttr* getClippingStateAttr() const { return _cd; }
    Qel::Math::zuAABox* getScratchBox() const { return _boundingBox; }

    // The render traversal's reset; the composite is forgotten.
    void reset() override;

    // ---- class-wide table ----
    // The render table, then zuFrustCullNode for every node class and
    // zuFrustCullPlanarShadowShader for planar-shadow shaders.
    static void _registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass);
    static void registerClass(zuMetaObject* nodeClass) { _registerClass(travProcs, nodeClass); }
    static zuTraversalFunctionList* _getTraversalFunctions() { return travProcs; }
    static void _setTraversalFunctions(zuTraversalFunctionList* table) { travProcs = table; }
    static void userRegister();
    static void zezRegisterUser();
    static void userUnregister();
    static void _classDestructor() { userUnregister(); }
    void userInstantiate(bool fromFile) override;
    void postFileRead() override;

    ZU_FIELD_HANDLE(Matrix44f, compMat);
    ZU_FIELD_HANDLE(RawRef, curMVMat);
    ZU_FIELD_HANDLE(RawRef, curProjectionMat);
    ZU_FIELD_HANDLE(ObjectRef, cd);
    ZU_FIELD_HANDLE(Float, outerFrustCullScale);
    ZU_FIELD_HANDLE(Float, outerScissorWindowScale);
    ZU_FIELD_HANDLE(ObjectRef, boundingBox);
    ZU_FIELD_HANDLE(Float, outerFactor);
    ZU_FIELD_HANDLE(Matrix44f, curMVValue);
    ZU_FIELD_HANDLE(Matrix44f, curProjectionValue);

protected:
    zuMatrix44f _compMat;
    const zuMatrix44f* _curMVMat;
    const zuMatrix44f* _curProjectionMat;
    zuSmartPointer<Qel::Attrs::zuClippingStateAttr> _cd;
    float _outerFrustCullScale;
    float _outerScissorWindowScale;
    zuSmartPointer<Qel::Math::zuAABox> _boundingBox;
    // Run-time: 1 / _outerFrustCullScale, and the values the composite was
    // made from.
    float _outerFactor;
    zuMatrix44f _curMVValue;
    zuMatrix44f _curProjectionValue;

private:
    static zuTraversalFunctionList* travProcs;
};

// The culling function of every node class: tests the node's bound and runs
// its render function (untested below when inside), or skips it.
ZU_TRAVERSAL_RETURN zuFrustCullNode(zuTraversal* traversal, zuObject* node);
// Planar-shadow shaders are drawn untested.
ZU_TRAVERSAL_RETURN zuFrustCullPlanarShadowShader(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
