// Triangles of the first-generation geometry builder and the groups they
// are built in. A triangle names, per corner, an entry of the builder's
// position, normal and colour tables, and per texture coordinate set of its
// shader a record of UV indices. A triangle group lists the triangles of one
// shader index; a blended group also keeps the bone palette its triangles
// share.
#pragma once

#include <zuexp/zuImpId.h>

namespace Qel::Exp {

using Qel::Core::zuIntList;

class zuImpTriangleTextureCoords : public zuObject {
    ZU_DECLARE_CLASS(zuImpTriangleTextureCoords)
public:
    void setUVSetIndex(int i) { _uvSetIndex = i; }
    int getUVSetIndex() const { return _uvSetIndex; }
    void setIndex(int corner, int i)
    {
        if (corner >= 0 && corner < 3) _index[corner] = i;
    }
    int getIndex(int corner) const { return (corner >= 0 && corner < 3) ? _index[corner] : -1; }

    ZU_FIELD_HANDLE(Int, uvSetIndex);
    ZU_FIELD_HANDLE(IntArray, index);

protected:
    int32_t _uvSetIndex;
    int32_t _index[3];
};

class zuImpTriangleTextureCoordsList : public Qel::Core::zuTObjectList<zuImpTriangleTextureCoords> {
    ZU_DECLARE_CLASS(zuImpTriangleTextureCoordsList)
};

class zuImpTriangle : public zuObject {
    ZU_DECLARE_CLASS(zuImpTriangle)
public:
    void setShaderIndex(int i) { _shaderIndex = i; }
    int getShaderIndex() const { return _shaderIndex; }
    // Corner 0, 1 or 2; other corners are ignored (and read as -1).
    void setPointIndex(int corner, int i) { setCorner(_pointIndex, corner, i); }
    int getPointIndex(int corner) const { return getCorner(_pointIndex, corner); }
    void setNormalIndex(int corner, int i) { setCorner(_normalIndex, corner, i); }
    int getNormalIndex(int corner) const { return getCorner(_normalIndex, corner); }
    void setColorIndex(int corner, int i) { setCorner(_colorIndex, corner, i); }
    int getColorIndex(int corner) const { return getCorner(_colorIndex, corner); }
    // The three corners at once.
    void setPointIndices(int a, int b, int c) { _pointIndex[0] = a, _pointIndex[1] = b, _pointIndex[2] = c; }
    void setNormalIndices(int a, int b, int c)
    {
        _normalIndex[0] = a, _normalIndex[1] = b, _normalIndex[2] = c;
    }
    void setColorIndices(int a, int b, int c) { _colorIndex[0] = a, _colorIndex[1] = b, _colorIndex[2] = c; }
    zuImpTriangleTextureCoordsList* getUVIndices() const { return _uvIndices; }
    // Appends a UV record (set, three indices).
    void appendUVIndices(int uvSet, int a, int b, int c);

    ZU_FIELD_HANDLE(Int, shaderIndex);
    ZU_FIELD_HANDLE(IntArray, pointIndex);
    ZU_FIELD_HANDLE(IntArray, normalIndex);
    ZU_FIELD_HANDLE(IntArray, colorIndex);
    ZU_FIELD_HANDLE(ObjectRef, uvIndices);

protected:
    static void setCorner(int32_t (&a)[3], int corner, int i)
    {
        if (corner >= 0 && corner < 3) a[corner] = i;
    }
    static int getCorner(const int32_t (&a)[3], int corner)
    {
        return (corner >= 0 && corner < 3) ? a[corner] : -1;
    }

    int32_t _shaderIndex;
    int32_t _pointIndex[3];
    int32_t _normalIndex[3];
    int32_t _colorIndex[3];
    zuSmartPointer<zuImpTriangleTextureCoordsList> _uvIndices; // created
};

class zuImpTriangleList : public Qel::Core::zuTObjectList<zuImpTriangle> {
    ZU_DECLARE_CLASS(zuImpTriangleList)
};

class zuImpTriangleGroup : public zuObject {
    ZU_DECLARE_CLASS(zuImpTriangleGroup)
public:
    void setShaderIndex(int i) { _shaderIndex = i; }
    int getShaderIndex() const { return _shaderIndex; }
    void addTriangle(int triangle);
    // Triangle index i of the group (-1 out of range).
    int get(int i) const { return (_array && i >= 0 && i < _array->getCount()) ? _array->get(i) : -1; }
    int getCount() const { return _array ? _array->getCount() : 0; }
    zuIntList* getArray() const { return _array; }

    ZU_FIELD_HANDLE(Int, shaderIndex);
    ZU_FIELD_HANDLE(ObjectRef, array);

protected:
    int32_t _shaderIndex;
    zuSmartPointer<zuIntList> _array; // made on the first triangle
};

class zuImpTriangleGroupList : public Qel::Core::zuTObjectList<zuImpTriangleGroup> {
    ZU_DECLARE_CLASS(zuImpTriangleGroupList)
};

class zuImpBlendedTriangleGroup : public zuImpTriangleGroup {
    ZU_DECLARE_CLASS(zuImpBlendedTriangleGroup)
public:
    // Adds the bones of the list that are not in the palette yet, in list
    // order, when the palette then holds at most `_maxInfluenceCount`
    // bones; otherwise false and nothing changes.
    bool addMatrices(const zuIntList* bones);
    bool intheGroup(int bone) const;
    int blendingMatrixIndex(int i) const
    {
        return (_blendingMatrices && i >= 0 && i < _blendingMatrices->getCount()) ? _blendingMatrices->get(i)
                                                                                  : -1;
    }
    int blendingMatricesCount() const { return _blendingMatrices ? _blendingMatrices->getCount() : 0; }
    void setMaxInfluenceCount(int n) { _maxInfluenceCount = n; }
    int getMaxInfluenceCount() const { return _maxInfluenceCount; }

    ZU_FIELD_HANDLE(ObjectRef, blendingMatrices);
    ZU_FIELD_HANDLE(Int, maxInfluenceCount);

protected:
    zuSmartPointer<zuIntList> _blendingMatrices; // created
    int32_t _maxInfluenceCount;
};

} // namespace Qel::Exp
