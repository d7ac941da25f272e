// The texture and geometry statistics passes.
#include <zuoptext/zuGeometryStatistics.h>
#include <zuoptext/zuTextureStatistics.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuImage.h>
#include <zusg/zuMorph.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace Qel::OptExtension {

using Qel::Gfx::zuImage;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;

namespace {

// Addresses print as their low 32 bits.
unsigned lowBits(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu); }

// Formats like printf into a std::string of just the needed length. The attribute lets the
// compiler check the arguments against the format text. A failed or empty result gives an empty
// string.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...)
{
    va_list args;
    va_start(args, f);
    // Measuring consumes an argument list, so it runs on a copy and leaves args intact for the
    // writing call.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, f, copy);
    va_end(copy);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    // The length n leaves out the terminator, so text of 5 characters needs a buffer size of 6;
    // std::string keeps that extra place after its last character.
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, f, args);
    va_end(args);
    return s;
}

} // namespace

// ---- zuTextureStatistics ----------------------------------------------------

zuMetaObject* zuTextureStatistics::getVisitedObjectMeta() { return zuImage::getClassMetaSafe(); }

void zuTextureStatistics::reset()
{
    _iTextureTotalSize = 0;
    _iTextureCount = 0;
}

// Zeroes the counters before any row is printed, so the sums in postVisit cover only the images
// visited since this call.
void zuTextureStatistics::preVisit()
{
    reset();
    printf("%-5s %-6s %-5s %-6s %-12s %s\n", "WIDTH", "HEIGHT", "DEPTH", "FORMAT", "SIZE (bytes)", "NAME");
    fflush(stdout);
}

void zuTextureStatistics::visitor(zuObject* object)
{
    const zuImage* image = zuImage::dynamicCast(object);
    if (!image) return;
    const int size = int(image->getByteSize());
    _iTextureTotalSize += size;
    _iTextureCount += 1;
    Qel::Core::zuStringObj name(image->getName());
    if (!_useFullPath) name.removePathFromFileName();
    const int width = image->getWidth();
    // Whole bytes per pixel: a row of 1024 bytes at width 256 gives 4, and a row of 128 bytes at
    // that width gives 0. A width of 0 is kept out of the division.
    const int depth = width > 0 ? int(image->getRowSize() / size_t(width)) : 0;
    printf("%5d %6d %5d %6d %12d %s\n", width, image->getHeight(), depth, image->getFormat(), size,
           name.c_str());
    fflush(stdout);
}

void zuTextureStatistics::postVisit()
{
    // Label and number are joined first, so the padding to 31 characters right-aligns them as one
    // piece.
    const std::string total = format("Total Size: %d", _iTextureTotalSize);
    printf("%31s in %d textures\n", total.c_str(), _iTextureCount);
}

// ---- zuGeometryStatistics ---------------------------------------------------

const char* zuGeometryStatistics::primitiveTypeName(int type)
{
    // A type's value is its position here, so 3 gives ZU_GFX_DRAW_TRIANGLES; reordering the
    // entries would mislabel the rows.
    static const char* const names[] = {"ZU_GFX_DRAW_POINTS",         "ZU_GFX_DRAW_LINES",
                                        "ZU_GFX_DRAW_LINE_STRIP",     "ZU_GFX_DRAW_TRIANGLES",
                                        "ZU_GFX_DRAW_TRIANGLE_STRIP", "ZU_GFX_DRAW_TRIANGLE_FAN"};
    // Values outside 0 to 5 give an empty string, which still fills its padded column in the row.
    return type >= 0 && type < int(sizeof(names) / sizeof(names[0])) ? names[type] : "";
}

bool zuGeometryStatistics::preTraverse()
{
    _nodeType = zuGeometry::getClassMetaSafe();
    _exactType = false;
    _firstNodeName = Qel::Core::zuStringRef();
    printf("Key:\n(P)ositions (N)ormals Vertex(C)olors\n(T)extureCoordCount (B)lendWeightCount "
           "Blend(I)ndexCount\nPoint(S)priteSizes\n(T)rue (F)alse\n\n");
    fflush(stdout);
    printf("%-27s %-12s %-15s %-30s %-10s %-40s %s\n", "Vertex Format", "Vertex Count", "Primitive Count",
           "Primitive Type", "Attr Index", "Weight Statistic", "Geometry Name");
    fflush(stdout);
    return true;
}

// Tells whether each vertex lists its weights from largest to smallest; equal neighbours count as
// sorted. It also sets smallest to the lowest first weight found: vertices with (0.6, 0.4) and
// (0.5, 0.5) give true and 0.5. A null or empty array gives true and 1.0. The first weight is read
// without a check, so the caller makes sure that the array has weights.
bool zuGeometryStatistics::isWeightSorted(const zuVertexArray* vertexArray, float& smallest)
{
    smallest = 1.0f;
    bool sorted = true;
    if (!vertexArray) return sorted;
    const int weights = vertexArray->getWeightCount();
    for (int v = 0, n = vertexArray->getVertexCount(); v < n; ++v) {
        const float first = vertexArray->getWeight(v, 0);
        if (first < smallest) smallest = first;
        for (int w = 1; w < weights; ++w)
            if (vertexArray->getWeight(v, w) > vertexArray->getWeight(v, w - 1)) {
                sorted = false;
                // Leaves only the loop over this vertex's weights; later vertices are still read,
                // so smallest covers the whole array.
                break;
            }
    }
    return sorted;
}

// Builds the left part of a row, from the format flags to the attribute index. With one-digit
// counts the seven flag fields take 28 characters, matching the 27-wide heading and its space, so
// a change of width here needs the same change in the heading that preTraverse prints.
std::string zuGeometryStatistics::describeCounts(uint32_t formatWord, int vertexCount, int primitiveCount,
                                                 int primitiveType, int attrIndex) const
{
    const zuVertexFormat f(formatWord);
    return format("P=%s ", f.hasPosition() ? "T" : "F") + format("N=%s ", f.hasNormal() ? "T" : "F") +
           format("C=%s ", f.hasColor() ? "T" : "F") + format("T=%d ", f.getTextureSetCount()) +
           format("B=%d ", f.getWeightCount()) + format("I=%d ", f.getBlendIndexCount()) +
           format("S=%d ",
                  int((formatWord & zuVertexFormat::kPointSizeMask) >> zuVertexFormat::kPointSizeShift)) +
           format("%8d%4s %7d%7s %-30s %5d%5s ", vertexCount, " ", primitiveCount, " ",
                  primitiveTypeName(primitiveType), attrIndex, " ");
}

std::string zuGeometryStatistics::describeWeights(const zuVertexArray* vertexArray)
{
    // Arrays without weights get an empty column, and isWeightSorted is reached only when there is
    // a first weight to read.
    if (!vertexArray || vertexArray->getWeightCount() == 0) return std::string();
    float smallest = 1.0f;
    const bool sorted = isWeightSorted(vertexArray, smallest);
    std::string text = format("Weight sorted=%s", sorted ? "T" : "F");
    // The first weight is a vertex's largest only when the weights are sorted, so the figure is
    // left out otherwise.
    if (sorted) text += format(" Smallest weight=%.3f", smallest);
    return text;
}

void zuGeometryStatistics::printAttr(const zuVertexArray* vertexArray, int primitiveCount, int primitiveType,
                                     int attrIndex, const zuNode* node, const char* suffix)
{
    // A missing vertex array still gets its row, with format 0 and 0 vertices, so the attribute
    // does not vanish from the table.
    const std::string counts = describeCounts(vertexArray ? vertexArray->getFormat() : 0,
                                              vertexArray ? vertexArray->getVertexCount() : 0, primitiveCount,
                                              primitiveType, attrIndex);
    const std::string weights = describeWeights(vertexArray);
    printf("%s %-40s 0x%08x: %s%s\n", counts.c_str(), weights.c_str(), lowBits(node), node->getName(),
           suffix);
    fflush(stdout);
}

zuGeometryStatistics::GRAPH_TRAVERSAL zuGeometryStatistics::dispatch(zuSmartPointer<zuNode>& node)
{
    // Morph instances are handled before plain geometry and return early. Their row takes its
    // vertex data from the active base, and the attribute loop below never prints them a second
    // time.
    if (auto* morph = Qel::Sg::zuMorphInstance::dynamicCast(node.get())) {
        Qel::Sg::zuMorphBase* base = morph->activeBase();
        if (base && base->getVertexArray()) {
            auto* attr = Qel::Attrs::zuGeometryAttr::dynamicCast(morph->getGeometryAttr(0));
            printAttr(base->getVertexArray(), attr ? attr->getPrimitiveCount() : 0,
                      attr ? attr->getPrimitiveType() : 0, 0, morph, " (morphInstance)");
        }
        return RECURSE_TREE;
    }
    if (auto* geometry = zuGeometry::dynamicCast(node.get()))
        for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i)
            if (auto* attr = Qel::Attrs::zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i)))
                printAttr(attr->getVertexArray(), attr->getPrimitiveCount(), attr->getPrimitiveType(), i,
                          geometry, "");
    return RECURSE_TREE;
}

ZU_CLASS(zuTextureStatistics, Qel::Opt::zuOptVisitObject, ZU_CONCRETE, ZU_FIELD(useFullPath),
         ZU_FIELD(iTextureTotalSize), ZU_FIELD(iTextureCount))
ZU_CLASS(zuGeometryStatistics, Qel::Opt::zuOptTraverseGraph, ZU_CONCRETE)

} // namespace Qel::OptExtension
