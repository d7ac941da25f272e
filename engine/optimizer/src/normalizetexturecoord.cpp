#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuNormalizeTextureCoord.h>

#include "trianglecuts.h"

#include <zucore/zuImage.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuTextureAttrs.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuVertexArrayHelper.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuTextureAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Attrs::zuVertexArray;
using Qel::Gfx::zuImage;
using Qel::Math::zuVec2f;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuVertexArrayHelper;

namespace {

constexpr int kTextureSet = 0;
constexpr int kCornerCount = 3;
constexpr float kEdgeMidpoint = 0.5f;
// Coordinates beyond this many repeats are not classified (span too wide).
constexpr double kLargestRepeat = 1e15;

// A non-indexed triangle list with texture coordinates to work on.
bool isTexturedTriangleList(const zuGeometryAttr* attr)
{
    return attr && attr->getPrimitiveType() == Qel::Gfx::ZU_GFX_DRAW_TRIANGLES && !attr->getIndexArray() &&
           attr->getVertexArray() && attr->getVertexArray()->getTextureSetCount() > kTextureSet;
}

// The coordinates of the texture set worked on, vertex by vertex.
zuVec2f* textureCoordsOf(zuVertexArray* va)
{
    return static_cast<zuVec2f*>(
        va->openComponent(zuVertexArray::kTextureComponent0 + kTextureSet, zuVertexArray::kReadWrite));
}

// Shifts one axis of a triangle by the whole part of its smallest value.
void reduceAxis(float& a, float& b, float& c)
{
    const double shift = std::floor(std::min({a, b, c}));
    if (!std::isfinite(shift)) return;
    a = float(a - shift);
    b = float(b - shift);
    c = float(c - shift);
}

// The texture coordinates of one triangle's corners.
using Corners = std::array<zuVec2f, kCornerCount>;

// Shifts each axis of a triangle by the whole part of its smallest value.
void reduceTriangle(Corners& uv)
{
    reduceAxis(uv[0].x, uv[1].x, uv[2].x);
    reduceAxis(uv[0].y, uv[1].y, uv[2].y);
}

} // namespace

int zuNormalizeTextureCoord::classifyCoordinateSpan(float a, float b, float c, int size, int threshold,
                                                    unsigned maxSubdivision)
{
    const double lo = std::floor(std::min({a, b, c}));
    const double hi = std::ceil(std::max({a, b, c}));
    if (threshold <= 0 || !std::isfinite(lo) || !std::isfinite(hi) || hi - lo > kLargestRepeat)
        return kSpanTooWide;
    // In 128 bits: (hi - lo) x size stays exact for any size.
    const __int128 span = __int128(int64_t(hi - lo)) * std::max(size, 0) / threshold;
    const __int128 limit = maxSubdivision >= 100 ? (__int128(1) << 100) : (__int128(1) << maxSubdivision);
    if (span > limit) return kSpanTooWide;
    return span <= 1 ? kSpanFits : kSpanToSplit;
}

bool zuNormalizeTextureCoord::configure(int section)
{
    _sectionHandle = section;
    return true;
}

bool zuNormalizeTextureCoord::isImageSwitchedOn(const char* fileName)
{
    if (_allImages) return true;
    const std::string name = Qel::Gfx::zuImageUtils::getFileName(fileName ? fileName : "");
    bool on = false;
    if (!_registry || !_registry->getValue(_sectionHandle, name.c_str(), on)) return false;
    if (!on) printf("image %s : disabled\n", name.c_str());
    return on;
}

bool zuNormalizeTextureCoord::apply(zuSmartPointer<zuNode>& root)
{
    zuSmartPointer<zuIterateAttr> it = zuAdopt(zuIterateAttr::_instantiateFromPool(getMemoryPool()));
    const zuMetaObject* geometryClass = zuGeometry::getClassMetaSafe();
    const zuMetaObject* bindClass = zuTextureBindAttr::getClassMetaSafe();
    // A geometry under several parents is treated once (its pieces are not cut again).
    std::unordered_set<const zuNode*> treated;
    it->begin(root.get());
    // The root itself is not examined.
    while (zuNode* node = it->getNext()) {
        if (node->getType() != geometryClass || !treated.insert(node).second) continue;
        auto* geometry = static_cast<zuGeometry*>(node);
        // The texture bound above the geometry, and its first image.
        it->validateAttrStack();
        auto* bind = zuTextureBindAttr::dynamicCast(it->getTopAttr(bindClass));
        zuTextureAttr* texture = bind ? bind->getTexture() : nullptr;
        zuImage* image = texture ? texture->getImage(0) : nullptr;
        if (!image) continue;
        if (!isImageSwitchedOn(image->getFileName())) continue;

        zuSmartPointer<zuVertexArrayHelper> helper =
            zuAdopt(zuVertexArrayHelper::_instantiateFromPool(getMemoryPool()));
        helper->deindex(geometry);
        helper->unStripGeometry(geometry);
        printf("Normalizing the geometry %s with the texture %s\n", geometry->getName(),
               image->getFileName());
        normalizeGeometry(geometry, image->getWidth(), image->getHeight(), helper);
    }
    return true;
}

void zuNormalizeTextureCoord::normalizeGeometry(zuGeometry* geometry, int width, int height,
                                                zuVertexArrayHelper* helper)
{
    for (int i = 0; i < geometry->getAttrCount(); ++i) {
        zuSmartPointer<zuGeometryAttr> attr(zuGeometryAttr::dynamicCast(geometry->getAttr(i)));
        if (!isTexturedTriangleList(attr)) continue;
        const int start = attr->getVertexArray()->getVertexCount();
        // Subdivision depth of each triangle, in list order (pieces after the
        // triangles they were cut from).
        std::vector<unsigned> depth(size_t(start / kCornerCount), 0);
        // Whether a triangle of these (shifted) coordinates at this depth is cut.
        auto isToCut = [&](const Corners& uv, unsigned triangleDepth) {
            if (!_splitTriangle || triangleDepth >= _maxSubdivision) return false;
            const int su =
                classifyCoordinateSpan(uv[0].x, uv[1].x, uv[2].x, width, _threshold, _maxSubdivision);
            const int sv =
                classifyCoordinateSpan(uv[0].y, uv[1].y, uv[2].y, height, _threshold, _maxSubdivision);
            return su != kSpanTooWide && sv != kSpanTooWide && !(su == kSpanFits && sv == kSpanFits);
        };
        // The coordinates of the triangle at vertex `first`, shifted when the shift is on.
        auto coordinatesAt = [&](zuVertexArray* va, int first) {
            const zuVec2f* corners = textureCoordsOf(va) + first;
            Corners uv = {corners[0], corners[1], corners[2]};
            if (_reduceUV) reduceTriangle(uv);
            return uv;
        };
        TriangleCuts list(attr, helper, [&](zuVertexArray* va, int first) {
            return isToCut(coordinatesAt(va, first), depth[size_t(first / kCornerCount)]);
        });
        for (int j = 0; j + kCornerCount <= list.getVertexCount(); j += kCornerCount) {
            zuVertexArray* va = list.getVertices();
            const Corners uv = coordinatesAt(va, j);
            if (_reduceUV) {
                std::copy(uv.begin(), uv.end(), textureCoordsOf(va) + j);
                va->finish();
            }
            const unsigned triangleDepth = depth[size_t(j / kCornerCount)];
            // A cut that did not happen (no memory) leaves the triangle as it is.
            if (isToCut(uv, triangleDepth) && list.cut(j, kEdgeMidpoint))
                depth.insert(depth.end(), TriangleCuts::kPieces, triangleDepth + 1);
        }
        list.handOver();
        if (list.getCutCount() > 0)
            printf("created %d triangle from %d\n", list.getCutCount() * (TriangleCuts::kPieces - 1),
                   start / kCornerCount);
    }
}

std::span<const Qel::Opt::zuFieldRange> zuNormalizeTextureCoord::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::above("_threshold", 0)};
    return kRanges;
}

ZU_CLASS(zuNormalizeTextureCoord, zuOptBase, ZU_CONCRETE, ZU_FIELD(threshold).setDefault(1024),
         ZU_FIELD(reduceUV).setDefault(true), ZU_FIELD(splitTriangle).setDefault(true),
         ZU_FIELD(allImages).setDefault(true), ZU_FIELD(maxSubdivision).setDefault(4u),
         ZU_FIELD(sectionHandle))

} // namespace Qel::Opt
