/*
 * Turns the six faces of a cube texture into one sphere map image stored on the same cube.
 * zuCreateSphereMap brings the faces to one format, component order and size, then hands them to
 * GenerateSphereMapData. For each pixel inside the sphere's circle that method computes a mirrored
 * view direction, GetFaceID picks the face it points at and GetSpherePixel copies the nearest
 * texel. Pixels without a usable face are marked in a mask and filled from their neighbours after
 * the main loop. Texels are copied as raw bytes, so the faces must agree in layout before sampling
 * starts.
 */
#include <zusg/zuEnvironmentMapShader2.h>

#include <zucore/zuReport.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Qel::Sg {

using Qel::Core::zuAdopt;
using Qel::Gfx::zuTextureFormatInfo;

// The component with the strictly largest magnitude picks the face, its sign the side. A tie for
// the largest, such as (1, 1, 0), and the zero vector give kNoFace.
int zuEnvironmentMapShader2::GetFaceID(zuVec3f& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax > ay && ax > az) return v.x < 0 ? kNegX : kPosX;
    if (ay > ax && ay > az) return v.y < 0 ? kNegY : kPosY;
    if (az > ax && az > ay) return v.z < 0 ? kNegZ : kPosZ;
    return kNoFace;
}

// Copies one texel of `face` to `dst` without filtering. `v` is changed: its axis component
// becomes positive. A faceId outside 0 to 5 reads the texel at column 0, row 0.
void zuEnvironmentMapShader2::GetSpherePixel(zuVec3f& v, zuImage* face, int& faceId, unsigned char* dst)
{
    if (!face || !dst) return;
    const int n = face->getBytesPerPixel();
    const int w = face->getWidth(), h = face->getHeight();
    const uint8_t* pixels = face->getPixels();
    if (n <= 0 || w <= 0 || h <= 0 || !pixels) return;
    // The texel fractions per face: column and row from two components
    // over the size of the face's axis component.
    struct FaceAxes {
        int axis, uAxis;
        float uSign;
        int rAxis;
        float rSign;
    };
    static const FaceAxes kFaces[6] = {{0, 2, 1.f, 1, -1.f}, {0, 2, -1.f, 1, -1.f}, {1, 0, 1.f, 2, -1.f},
                                       {1, 0, 1.f, 2, 1.f},  {2, 0, -1.f, 1, -1.f}, {2, 0, 1.f, 1, -1.f}};
    const bool onFace = faceId >= 0 && faceId < 6;
    float u = 0.f, r = 0.f;
    if (onFace) {
        const FaceAxes& f = kFaces[faceId];
        // The sign has already been spent on choosing the face, so the division uses the
        // magnitude. With an ID from GetFaceID this component is non-zero and the largest, which
        // keeps both fractions within 0 to 1.
        v[f.axis] = std::fabs(v[f.axis]);
        u = 0.5f + 0.5f * f.uSign * v[f.uAxis] / v[f.axis];
        r = 0.5f + 0.5f * f.rSign * v[f.rAxis] / v[f.axis];
    }
    int column = 0, row = 0;
    if (onFace) {
        // Truncated toward zero, kept on the face.
        column = int(u * float(w));
        row = int(r * float(h));
        // A fraction of exactly 1 lands one past the end: with w = 4, column 4 becomes 3.
        column = column < 0 ? 0 : (column >= w ? w - 1 : column);
        row = row < 0 ? 0 : (row >= h ? h - 1 : row);
    }
    std::memcpy(dst, pixels + size_t(n) * (size_t(column) + size_t(w) * size_t(row)), size_t(n));
}

namespace {

// A face that can be read as n-byte pixels over its whole size.
bool faceUsable(const zuImage* face, int n)
{
    // Sizes are checked as positive before the product below converts them to size_t, where a
    // negative one would become huge.
    if (!face || face->getBytesPerPixel() != n || face->getWidth() <= 0 || face->getHeight() <= 0)
        return false;
    return face->getPixels() &&
           face->getMemorySize() >= size_t(n) * size_t(face->getWidth()) * size_t(face->getHeight());
}

// Fills each marked pixel with the average of its unmarked neighbours
// above, below, left and right within the image (the mask is not updated).
void fillHoles(int width, int height, int n, const std::vector<uint8_t>& mask, unsigned char* out)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            if (!mask[index]) continue;
            size_t neighbours[4];
            int count = 0;
            auto consider = [&](bool inside, size_t at) {
                if (inside && !mask[at]) neighbours[count++] = at;
            };
            // On the top row this index wraps around, which is harmless because `inside` is tested
            // before the index is used.
            consider(y > 0, index - size_t(width));
            consider(y + 1 < height, index + size_t(width));
            consider(x > 0, index - 1);
            consider(x + 1 < width, index + 1);
            // A hole with no unmarked neighbour keeps its bytes, and the division below never sees
            // zero.
            if (!count) continue;
            for (int b = 0; b < n; ++b) {
                int sum = 0;
                for (int k = 0; k < count; ++k) sum += out[neighbours[k] * size_t(n) + size_t(b)];
                // The integer division rounds down: 10 and 13 average to 11.
                out[index * size_t(n) + size_t(b)] = uint8_t(sum / count);
            }
        }
    }
}

} // namespace

void zuEnvironmentMapShader2::GenerateSphereMapData(int width, int height, int n, zuImage* posX,
                                                    zuImage* negX, zuImage* posY, zuImage* negY,
                                                    zuImage* posZ, zuImage* negZ, unsigned char* out)
{
    // A size of 1 would divide by zero in the scaling to -1..1 below.
    if (width < 2 || height < 2 || n < 1 || n > 4 || !out) return;
    // Indexed by face ID, negative side before positive, unlike the parameter order.
    zuImage* byFace[6] = {negX, posX, negY, posY, negZ, posZ};
    // The loop variable is a reference, so an unusable face is cleared in the array itself and its
    // pixels become holes.
    for (zuImage*& face : byFace)
        if (!faceUsable(face, n)) face = nullptr;

    std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
    bool anyHole = false;
    for (int y = 0; y < height; ++y) {
        const float fy = (float(y) / float(height - 1) - 0.5f) * 2.f;
        for (int x = 0; x < width; ++x) {
            const float fx = (float(x) / float(width - 1) - 0.5f) * 2.f;
            const float d = fx * fx + fy * fy;
            if (d > 1.f) continue; // outside the sphere
            // The view direction (0, 0, 1) mirrored about the sphere normal.
            const float z = std::sqrt(1.f - d);
            // This is 2 (N.V) N - V with N = (fx, fy, z). The centre gives (0, 0, 1), the rim (0,
            // 0, -1), and fx = 0.6, fy = 0 gives (0.96, 0, 0.28), which falls on the positive X
            // face.
            zuVec3f r(2.f * z * fx, 2.f * z * fy, 2.f * z * z - 1.f);
            // Ties do occur: fx = fy = 0.6 gives equal x and y that outweigh z, so the pixel
            // becomes a hole even when all six faces are usable.
            int face = GetFaceID(r);
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            zuImage* image = face == kNoFace ? nullptr : byFace[face];
            if (!image) {
                mask[index] = 1;
                anyHole = true;
                continue;
            }
            GetSpherePixel(r, image, face, out + size_t(n) * index);
        }
    }
    if (anyHole) fillHoles(width, height, n, mask, out);
}

namespace {

// The format every face is brought to: image 0's when it is a plain byte
// format, else 32-bit RGBA.
int sphereFormatOf(const zuImage* first)
{
    const int format = first->getFormat();
    const int bits = first->getBitsPerPixel();
    // Whole bytes up to 32 bits mean 1 to 4 bytes a pixel, the range GenerateSphereMapData
    // accepts.
    if (first->getClut() || zuTextureFormatInfo::isIndexed(format) || zuTextureFormatInfo::isPacked(format) ||
        zuTextureFormatInfo::isCompressed(format) || bits < 8 || bits > 32 || bits % 8 != 0)
        return Qel::Gfx::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32;
    return format;
}

// The face in `format` and `order` (itself when it already is; a
// converted copy otherwise; null when it cannot be converted).
zuSmartPointer<zuImage> inFormat(zuImage* face, int format, int order)
{
    if (face->getFormat() == format && face->getComponentOrder() == order && !face->getClut()) return face;
    // Conversion works on a copy, so the cube's own face keeps its format and order.
    zuSmartPointer<zuImage> copy = zuAdopt(face->copy());
    if (!copy || (copy->getFormat() != format && !copy->convert(format))) return nullptr;
    if (copy->getComponentOrder() != order) copy->setComponentOrder(order);
    return copy;
}

} // namespace

bool zuCreateSphereMap(zuTextureCubeAttr* cube)
{
    if (!cube) return false;
    zuSmartPointer<zuImage> faces[6];
    for (int i = 0; i < 6; ++i) {
        faces[i] = cube->getCubeImage(i);
        if (!faces[i]) return false; // a missing face: no map
    }
    const int format = sphereFormatOf(faces[0]);
    const int order = faces[0]->getComponentOrder();
    for (int i = 0; i < 6; ++i) {
        faces[i] = inFormat(faces[i], format, order);
        if (!faces[i]) {
            zuReportWarning(
                "sphere map: cube face %d cannot be converted to format %d; no sphere map is made", i,
                format);
            return false;
        }
    }
    const int width = faces[0]->getWidth(), height = faces[0]->getHeight();
    for (int i = 0; i < 6; ++i) {
        // GenerateSphereMapData returns silently for sizes below 2, so they are rejected here with
        // a warning.
        if (faces[i]->getWidth() != width || faces[i]->getHeight() != height || width < 2 || height < 2) {
            zuReportWarning(
                "sphere map: the cube faces must share one size of at least 2 x 2 (face %d is %d x %d, "
                "face 0 is %d x %d); no sphere map is made",
                i, faces[i]->getWidth(), faces[i]->getHeight(), width, height);
            return false;
        }
    }
    const int n = faces[0]->getTotalBitsPerPixel() / 8;
    zuSmartPointer<zuImage> sphere = zuAdopt(zuImage::_instantiateFromPool(cube->getMemoryPool()));
    if (!sphere->allocateImageMemory(width, height, format)) return false;
    sphere->setName("SphereImage");
    // Sampling copies bytes unchanged, so the sphere must carry the faces' component order.
    if (order != sphere->getComponentOrder()) sphere->setComponentOrder(order);
    zuEnvironmentMapShader2::GenerateSphereMapData(
        width, height, n, faces[zuEnvironmentMapShader2::kPosX], faces[zuEnvironmentMapShader2::kNegX],
        faces[zuEnvironmentMapShader2::kPosY], faces[zuEnvironmentMapShader2::kNegY],
        faces[zuEnvironmentMapShader2::kPosZ], faces[zuEnvironmentMapShader2::kNegZ], sphere->getPixels());
    // The cube receives the image only after it is filled; every failure above returns before this
    // point.
    cube->setImage(sphere, 0);
    cube->setImageSource(0);
    return true;
}

} // namespace Qel::Sg
