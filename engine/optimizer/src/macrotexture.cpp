#include <zuopt/zuGenerateMacroTexture.h>
#include <zuopt/zuIterateGraph.h>
#include <zuopt/zuOptInterface.h>

#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuRegistry.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Qel::Opt {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuMacroTextureRegionAttr;
using Qel::Attrs::zuTextureAddressModeAttr;
using Qel::Attrs::zuTextureCoordSourceAttr;
using Qel::Attrs::zuTextureList;
using Qel::Core::zuAdopt;
using Qel::Gfx::zuImage;
using Qel::Math::zuVec2f;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuGeometryList;
using Qel::Sg::zuGroup;
namespace Fmt = Qel::Gfx;

namespace {
constexpr unsigned int kMaxCell = 1024;
// Values given to the attributes the pass makes (the engine's own codes).
constexpr int kLinearFilter = 1;
constexpr int kClampWrap = 0;
constexpr int kAddressModeFirst = 1;
constexpr int kAddressModeMacroRepeat = 3;
// The vertex-format bits of the texture-coordinate set count.
constexpr uint32_t kTextureSetBits = 0xF0000u;

unsigned int nextPowerOfTwo(unsigned int v)
{
    unsigned int p = 1;
    while (p < v && p < (1u << 31)) p <<= 1;
    return p;
}

const char* nameOf(const Qel::Core::zuNamedObject* o)
{
    const char* n = o ? o->getName() : nullptr;
    return n ? n : "";
}

int imageWidth(const zuImage* i) { return i ? i->getWidth() : 0; }
int imageHeight(const zuImage* i) { return i ? i->getHeight() : 0; }
} // namespace

// ---- set-up ---------------------------------------------------------------------------------------

void zuGenerateMacroTexture::userConstruct()
{
    zuOptTraverseGraph::userConstruct();
    _pagesRegistry = nullptr;
    _ownsPagesRegistry = false;
}

void zuGenerateMacroTexture::userDestruct() { releasePagesRegistry(); }

void zuGenerateMacroTexture::releasePagesRegistry()
{
    if (_ownsPagesRegistry) delete _pagesRegistry;
    _pagesRegistry = nullptr;
    _ownsPagesRegistry = false;
}

bool zuGenerateMacroTexture::interrupted() const { return isStopped(); }

zuImage* zuGenerateMacroTexture::getImage(unsigned int i) const
{
    zuTextureAttr* t = _textureList->get(int(i));
    return t ? t->getImage(0) : nullptr;
}

bool zuGenerateMacroTexture::configure(int section)
{
    std::string path, relative;
    if (_optInterface && !_optInterface->placeInOutputFolder(_outputTextureName.c_str(), path, relative)) {
        warnKey(section, "outputTextureName",
                "leaves the folder of the optimized file; zuGenerateMacroTexture is not configured");
        return false;
    }
    releasePagesRegistry();
    _section = 0;
    if (_sectionName.isEmpty()) return true;
    if (!_fileName.isEmpty()) {
        _pagesRegistry = new zuRegistry();
        _ownsPagesRegistry = true;
        if (!_pagesRegistry->load(_fileName.c_str())) {
            printf("could not load %s\nBailing out\n", _fileName.c_str());
            releasePagesRegistry();
            return false;
        }
    } else {
        _pagesRegistry = _registry;
    }
    _section = _pagesRegistry ? _pagesRegistry->findSection(_sectionName.c_str()) : -1;
    if (_section < 0) {
        printf("could not find section %s\nBailing out\n", _sectionName.c_str());
        _section = 0;
        return false;
    }
    return true;
}

bool zuGenerateMacroTexture::isImageToBePaged(zuImage* image)
{
    if (!_pagesRegistry || _section == 0) return true;
    const std::string name = Fmt::zuImageUtils::getFileName(nameOf(image));
    bool paged = false;
    _pagesRegistry->getValue(_section, name.c_str(), paged, false);
    printf("We will %stry to page %s\n", paged ? "" : "not ", name.c_str());
    return paged;
}

bool zuGenerateMacroTexture::preTraverse()
{
    _textureList->removeAll();
    _excludeList->removeAll();
    _repeatList->removeAll();
    _geometryList->removeAll();
    _runMaxHeight = _maxHeight;
    _runMaxWidth = _maxWidth;
    return true;
}

bool zuGenerateMacroTexture::postTraverse()
{
    _maxHeight = _runMaxHeight;
    _maxWidth = _runMaxWidth;
    return true;
}

// ---- eligibility walk ---------------------------------------------------------------------------------

int zuGenerateMacroTexture::compareTextures(const zuTextureAttr* a, const zuTextureAttr* b)
{
    const zuImage* ia = a ? a->getImage(0) : nullptr;
    const zuImage* ib = b ? b->getImage(0) : nullptr;
    const int longA = std::max(imageWidth(ia), imageHeight(ia)),
              longB = std::max(imageWidth(ib), imageHeight(ib));
    if (longA != longB) return longA > longB ? -1 : 1;
    const int shortA = std::min(imageWidth(ia), imageHeight(ia)),
              shortB = std::min(imageWidth(ib), imageHeight(ib));
    if (shortA != shortB) return shortA > shortB ? -1 : 1;
    const char* na = ia ? ia->getName() : nullptr;
    const char* nb = ib ? ib->getName() : nullptr;
    const bool hasA = na && *na, hasB = nb && *nb;
    if (hasA != hasB) return hasA ? -1 : 1;
    if (!hasA) return 0;
    const int c = std::strcmp(na, nb);
    return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

void zuGenerateMacroTexture::addUnique(zuTextureList* list, zuTextureAttr* texture)
{
    if (list->find(texture) < 0) list->append(texture);
}

void zuGenerateMacroTexture::addTexture(zuTextureAttr* texture)
{
    if (_textureList->find(texture) >= 0) return;
    // After the textures that compare equal: every texture keeps its place.
    int at = _textureList->getCount();
    for (int i = 0; i < _textureList->getCount(); ++i)
        if (compareTextures(texture, _textureList->get(i)) < 0) {
            at = i;
            break;
        }
    _textureList->insert(at, texture);
    zuSmartPointer<zuGeometryList> geometries = zuAdopt(zuGeometryList::_instantiate());
    _geometryList->insert(at, geometries);
}

bool zuGenerateMacroTexture::scanAttrSet(zuAttrSet* set, zuTextureAttr*& texture)
{
    for (int k = 0; k < set->getAttrCount(); ++k) {
        Qel::Attrs::zuAttr* attr = set->getAttr(k);
        if (!attr) continue;
        if (auto* bind = Qel::Attrs::zuTextureBindAttr::dynamicCast(attr)) {
            zuTextureAttr* t = bind->getTexture();
            zuImage* image = t ? t->getImage(0) : nullptr;
            const char* name = nameOf(image);
            if (bind->getUnit() != 0) {
                printf("all the textures must be used in the unit ID 0\n");
                printf("the texture %s is in unit %d\n", name, int(bind->getUnit()));
                continue;
            }
            if (image) {
                if (!isImageToBePaged(image)) {
                    texture = nullptr;
                    return true;
                }
                if (image->getFormat() != Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 &&
                    !image->canConvert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) {
                    printf("The image %s (format %d) isn't convertible to a 32 bits image\n", name,
                           image->getFormat());
                    return false;
                }
            }
            if (!t) continue;
            texture = t;
            addTexture(t);
            const unsigned int longest = unsigned(std::max(imageWidth(image), imageHeight(image)));
            const unsigned int shortest = unsigned(std::min(imageWidth(image), imageHeight(image)));
            if (shortest == 0) {
                // Nothing to pack: a texture without pixels keeps its own bind.
                printf("The image %s has no pixels and is left out of the macro texture\n", name);
                addUnique(_excludeList, t);
            } else if (longest > std::max(_maxWidth, _maxHeight) ||
                       shortest > std::min(_maxWidth, _maxHeight)) {
                printf("The image %s is too large to fit in the macro texture\n", name);
                addUnique(_excludeList, t);
            }
        } else if (auto* source = zuTextureCoordSourceAttr::dynamicCast(attr)) {
            const int index = source->getCoordSet(), unit = source->getUnit(), from = source->getSource();
            if (index != 0 && unit == 0) {
                printf("don't support zuTextureCoordSourceAttr which maps the texture coordinate index %d "
                       "with the "
                       "unit 0\n",
                       index);
                return false;
            }
            if (index == 0 && unit != 0) {
                printf("don't support zuTextureCoordSourceAttr which maps the texture coordinate index 0 "
                       "with the "
                       "unit %d\n",
                       unit);
                return false;
            }
            if (index == 0 && unit == 0 && from != 0) {
                printf(
                    "don't support zuTextureCoordSourceAttr which uses a texture coordinate source different "
                    "than ZU_GFX_TEXTURE_COORD_SOURCE_VERTEX ( %d != %d)\n",
                    0, from);
                return false;
            }
        }
    }
    return true;
}

void zuGenerateMacroTexture::collectGeometry(zuGeometry* geometry, zuTextureAttr* texture)
{
    const int at = texture ? _textureList->find(texture) : -1;
    if (at < 0) return;
    zuGeometryList* geometries = _geometryList->get(at);
    if (geometries->find(geometry) < 0) geometries->append(geometry);
    for (int k = 0; k < geometry->getAttrCount(); ++k) {
        Qel::Attrs::zuAttr* attr = geometry->getAttr(k);
        if (!attr) continue;
        auto* g = zuGeometryAttr::dynamicCast(attr);
        if (!g) {
            printf("the geometry %s has %s that is not supported in this optimization.\n", nameOf(geometry),
                   attr->getType()->getName());
            continue;
        }
        Qel::Attrs::zuVertexArray* va = g->getVertexArray();
        if (!va || !(g->getVertexFormat() & kTextureSetBits)) continue;
        for (int v = 0; v < va->getVertexCount(); ++v) {
            const zuVec2f uv = va->getTextureCoord(0, v);
            if (uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f) continue;
            if (_useRepeatMode) {
                addUnique(_repeatList, texture);
            } else {
                printf("the geometry %s uses a repeated uv for the texture %s\n", nameOf(geometry),
                       nameOf(texture->getImage(0)));
                printf("(the geometry won't be included in the macro texture)\n");
                addUnique(_excludeList, texture);
            }
            break;
        }
    }
}

bool zuGenerateMacroTexture::isMacroTexturePossible(zuNode* start, zuTextureAttr* startTexture)
{
    const zuMetaObject* shaderType = zuMetaObject::findType("zuShader");
    // Depth first with an explicit stack: (node, the texture its parent binds).
    std::vector<std::pair<zuNode*, zuTextureAttr*>> pending{{start, startTexture}};
    while (!pending.empty()) {
        auto [node, texture] = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (node->getParentCount() > 1 && !_ignoreInstantiation &&
            zuStringRef(nameOf(node)) != zuStringRef(getFirstNodeName()))
            return false;
        if (shaderType && node->isOfType(shaderType)) {
            printf("no zuShader must be used\n");
            return false;
        }
        if (node->getType() == zuAttrSet::getClassMetaSafe() &&
            !scanAttrSet(static_cast<zuAttrSet*>(node), texture))
            return false;
        if (auto* geometry = zuGeometry::dynamicCast(node)) collectGeometry(geometry, texture);
        if (auto* group = zuGroup::dynamicCast(node))
            for (int i = group->getChildCount() - 1; i >= 0; --i)
                pending.emplace_back(group->getChild(i), texture);
    }
    return true;
}

// ---- packing ---------------------------------------------------------------------------------------------

namespace {
// The placed extent of texture i: its image, transposed or not.
void extentOf(const zuImage* image, bool transposed, unsigned int& w, unsigned int& h)
{
    w = unsigned(transposed ? imageHeight(image) : imageWidth(image));
    h = unsigned(transposed ? imageWidth(image) : imageHeight(image));
}
} // namespace

bool zuGenerateMacroTexture::findMacroTexture(zuVec2fList* positions, zuBitMask* transposed)
{
    const int n = _textureList->getCount();
    if (!positions || !transposed || n == 0) return false;
    unsigned int cell = kMaxCell, sum = 0;
    for (int i = 0; i < n; ++i) {
        const zuImage* image = getImage(unsigned(i));
        const unsigned int w = unsigned(imageWidth(image)), h = unsigned(imageHeight(image));
        cell = std::min({cell, w, h});
        sum += std::max(w, h);
    }
    if (cell == 0) return false;
    if (sum < _maxHeight) _maxHeight = nextPowerOfTwo(sum);
    if (sum < _maxWidth) _maxWidth = nextPowerOfTwo(sum);
    const unsigned int rows = _maxHeight / cell, columns = _maxWidth / cell;
    std::vector<bool> occupied(size_t(rows) * columns, false), placed(size_t(n), false);
    positions->truncate(0);
    if (!positions->setCount(n)) return false;
    transposed->setBitCount(0);
    transposed->setBitCount(unsigned(n));

    unsigned int r = 0, c = 0;
    while (r < rows) {
        while (c < columns && occupied[size_t(r) * columns + c]) ++c;
        if (c >= columns) {
            ++r, c = 0;
            continue;
        }
        unsigned int run = 0;
        while (c + run < columns && !occupied[size_t(r) * columns + c + run]) ++run;
        const unsigned int room = run * cell;
        int choice = -1;
        bool turn = false;
        unsigned int best = 0;
        for (int i = 0; i < n; ++i) {
            if (placed[size_t(i)]) continue;
            const zuImage* image = getImage(unsigned(i));
            const unsigned int w = unsigned(imageWidth(image)), h = unsigned(imageHeight(image));
            if (w <= room && w > best) best = w, choice = i, turn = false;
            if (h <= room && h > best) best = h, choice = i, turn = true;
        }
        if (choice < 0) {
            ++r, c = 0;
            continue;
        }
        unsigned int w = 0, h = 0;
        extentOf(getImage(unsigned(choice)), turn, w, h);
        const unsigned int across = w / cell, down = h / cell;
        if (r + down > rows) break; // the texture stays unplaced
        placed[size_t(choice)] = true;
        transposed->setBit(unsigned(choice), turn);
        (*positions)[choice] = zuVec2f(float(c * cell), float(r * cell));
        for (unsigned int rr = r; rr < r + down; ++rr)
            for (unsigned int cc = c; cc < c + across; ++cc) occupied[size_t(rr) * columns + cc] = true;
    }
    if (std::find(placed.begin(), placed.end(), false) != placed.end()) return false;
    return checkConfiguration(positions, transposed);
}

bool zuGenerateMacroTexture::checkConfiguration(zuVec2fList* positions, zuBitMask* transposed)
{
    const int n = _textureList->getCount();
    for (int i = 0; i < n; ++i) {
        unsigned int wi = 0, hi = 0;
        extentOf(getImage(unsigned(i)), transposed->isOn(unsigned(i)), wi, hi);
        const int xi = int((*positions)[i].x), yi = int((*positions)[i].y);
        for (int j = 0; j < i; ++j) {
            unsigned int wj = 0, hj = 0;
            extentOf(getImage(unsigned(j)), transposed->isOn(unsigned(j)), wj, hj);
            const float xj = (*positions)[j].x, yj = (*positions)[j].y;
            if (xj + float(wj) > float(xi) && float(yi) < yj + float(hj) && xi + int(wi) > xj &&
                yi + int(hi) > yj)
                return false;
        }
    }
    return true;
}

void zuGenerateMacroTexture::getExtent(zuVec2fList* positions, zuBitMask* transposed, unsigned int& width,
                                       unsigned int& height)
{
    width = height = 0;
    for (int i = 0; i < _textureList->getCount(); ++i) {
        unsigned int w = 0, h = 0;
        extentOf(getImage(unsigned(i)), transposed->isOn(unsigned(i)), w, h);
        width = std::max(width, unsigned(int((*positions)[i].x)) + w);
        height = std::max(height, unsigned(int((*positions)[i].y)) + h);
    }
    width = nextPowerOfTwo(width);
    height = nextPowerOfTwo(height);
}

unsigned int zuGenerateMacroTexture::footprint(unsigned int w, unsigned int h, unsigned int bits)
{
    switch (bits) {
    case 24:
    case 32: return std::max(std::min(w, 64u) / 2, h) * std::max(std::min(h, 64u), w);
    case 16: {
        const unsigned int w1 = std::max(w, 16u);
        return std::max(std::min(w1 / 2, 64u), h) * std::max(std::min(h, 64u), w1);
    }
    case 8: {
        const unsigned int w1 = std::max(w, 16u), h1 = std::max(h, 16u);
        return std::max(std::min(w1, 128u), h1) * std::max(std::min(h1, 128u) / 2, w1);
    }
    case 4: {
        const unsigned int w1 = std::max(w, 32u), h1 = std::max(h, 16u);
        return std::max(std::min(w1, 128u) / 2, h1) * std::max(std::min(h1, 128u), w1);
    }
    default: return 0;
    }
}

float zuGenerateMacroTexture::fitness(zuVec2fList* positions, zuBitMask* transposed, unsigned int& area)
{
    unsigned int w = 0, h = 0;
    getExtent(positions, transposed, w, h);
    area = w * h;
    return float(footprint(w, h, 24));
}

// ---- building, rebinding, remapping --------------------------------------------------------------------

std::string zuGenerateMacroTexture::getOutputPath() const
{
    const std::string name = _outputTextureName.c_str();
    if (name.empty()) return "";
    // In the folder of the file the optimized scene is written to, which
    // refers to it.
    if (!_optInterface) return name;
    std::string path, relative;
    return _optInterface->placeInOutputFolder(name.c_str(), path, relative) ? path : std::string();
}

zuSmartPointer<Qel::Attrs::zuTextureAttr> zuGenerateMacroTexture::createMacroTexture(zuVec2fList* positions,
                                                                                     zuBitMask* transposed)
{
    unsigned int width = 0, height = 0;
    getExtent(positions, transposed, width, height);
    zuSmartPointer<zuImage> macro = zuAdopt(zuImage::_instantiateFromPool(getCreationMemoryPool()));
    macro->setName("MacroTexture");
    if (!macro->allocateImageMemory(int(width), int(height), Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32))
        return {};
    macro->setPlatformSpecificOrder();
    const int order = macro->getComponentOrder();
    int to[4];
    for (int c = 0; c < 4; ++c) to[c] = zuImage::getIndexFromComponentOrder(order, c);
    uint8_t* out = macro->getPixels();
    for (int i = 0; i < _textureList->getCount(); ++i) {
        zuSmartPointer<zuImage> source = getImage(unsigned(i));
        if (source && source->getFormat() != Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
            source = zuAdopt(source->copy());
            if (!source->convert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) continue;
        }
        const int sw = imageWidth(source), sh = imageHeight(source);
        if (!source || source->getMemorySize() < size_t(sw) * size_t(sh) * 4) continue;
        int from[4];
        for (int c = 0; c < 4; ++c)
            from[c] = zuImage::getIndexFromComponentOrder(source->getComponentOrder(), c);
        const bool turn = transposed->isOn(unsigned(i));
        const int x0 = int((*positions)[i].x), y0 = int((*positions)[i].y);
        for (int t = 0; t < sh; ++t)
            for (int s = 0; s < sw; ++s) {
                const int dx = x0 + (turn ? t : s), dy = y0 + (turn ? s : t);
                if (dx < 0 || dy < 0 || dx >= int(width) || dy >= int(height)) continue;
                const uint8_t* p = source->getPixels() + (size_t(t) * size_t(sw) + size_t(s)) * 4;
                uint8_t* q = out + (size_t(dy) * width + size_t(dx)) * 4;
                for (int c = 0; c < 4; ++c) q[to[c]] = p[from[c]];
            }
    }
    if (_generatedTextureFormat != Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 &&
        (!macro->canConvert(_generatedTextureFormat) || !macro->convert(_generatedTextureFormat)))
        printf("The macro texture stays in format %d: it cannot be converted to format %d\n",
               macro->getFormat(), _generatedTextureFormat);
    const std::string path = getOutputPath();
    std::error_code ec;
    const bool wasThere = !path.empty() && std::filesystem::exists(path, ec);
    if (!path.empty() && !macro->saveAsPNG(path.c_str()))
        warn("The macro texture could not be saved as %s\n", path.c_str());
    else if (!path.empty() && !wasThere && _optInterface)
        _optInterface->noteMadeForOutput(path.c_str());
    zuSmartPointer<zuTextureAttr> texture =
        zuAdopt(zuTextureAttr::_instantiateFromPool(getCreationMemoryPool()));
    texture->setMagFilter(kLinearFilter);
    texture->setMinFilter(kLinearFilter);
    texture->setWrapS(kClampWrap);
    texture->setWrapT(kClampWrap);
    texture->setImage(macro, 0);
    return texture;
}

void zuGenerateMacroTexture::replaceTextureBind(zuNode* root, zuTextureBindAttr* bind, zuVec2fList* positions,
                                                zuBitMask* transposed)
{
    zuSmartPointer<zuIterateGraph> it = zuAdopt(zuIterateGraph::_instantiate());
    for (zuNode* node = it->begin(root); node; node = it->getNext()) {
        if (node->getType() != zuAttrSet::getClassMetaSafe()) continue;
        auto* set = static_cast<zuAttrSet*>(node);
        for (int k = 0; k < set->getAttrCount(); ++k) {
            auto* old = Qel::Attrs::zuTextureBindAttr::dynamicCast(set->getAttr(k));
            const int i = old ? _textureList->find(old->getTexture()) : -1;
            if (i < 0 || old == bind) continue;
            zuTextureAttr* texture = old->getTexture();
            const bool repeated = _repeatList->find(texture) >= 0;
            set->setAttr(k, bind);
            if (!repeated) continue;
            zuSmartPointer<zuTextureAddressModeAttr> mode =
                zuAdopt(zuTextureAddressModeAttr::_instantiateFromPool(getCreationMemoryPool()));
            mode->setModeS(kAddressModeFirst);
            mode->setModeT(kAddressModeMacroRepeat);
            set->appendAttr(mode);
            unsigned int w = 0, h = 0;
            extentOf(texture->getImage(0), transposed->isOn(unsigned(i)), w, h);
            const float x0 = float(int((*positions)[i].x)), y0 = float(int((*positions)[i].y));
            zuSmartPointer<zuMacroTextureRegionAttr> region =
                zuAdopt(zuMacroTextureRegionAttr::_instantiateFromPool(getCreationMemoryPool()));
            region->setRegion(Qel::Math::zuVec4f(x0, y0, x0 + float(w), y0 + float(h)));
            set->appendAttr(region);
        }
    }
}

bool zuGenerateMacroTexture::remapTextureCoords(unsigned int width, unsigned int height,
                                                zuVec2fList* positions, zuBitMask* transposed)
{
    // A vertex array shared by several geometries is remapped once.
    std::set<const Qel::Attrs::zuVertexArray*> done;
    for (int i = 0; i < _textureList->getCount() && i < _geometryList->getCount(); ++i) {
        const zuImage* image = getImage(unsigned(i));
        const float w = float(imageWidth(image)), h = float(imageHeight(image));
        const float x = (*positions)[i].x, y = (*positions)[i].y;
        const bool turn = transposed->isOn(unsigned(i));
        zuGeometryList* geometries = _geometryList->get(i);
        for (int g = 0; g < geometries->getCount(); ++g) {
            zuGeometry* geometry = geometries->get(g);
            for (int k = 0; k < geometry->getAttrCount(); ++k) {
                auto* attr = zuGeometryAttr::dynamicCast(geometry->getAttr(k));
                Qel::Attrs::zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
                if (!va || !(attr->getVertexFormat() & kTextureSetBits) || !done.insert(va).second) continue;
                for (int v = 0; v < va->getVertexCount(); ++v) {
                    const zuVec2f uv = va->getTextureCoord(0, v);
                    const zuVec2f mapped =
                        turn ? zuVec2f((x + h * uv.y) / float(width), (y + w * uv.x) / float(height))
                             : zuVec2f((x + w * uv.x) / float(width), (y + h * uv.y) / float(height));
                    va->setTextureCoord(0, v, mapped);
                }
            }
        }
    }
    return true;
}

// ---- the run --------------------------------------------------------------------------------------------

zuOptTraverseGraph::GRAPH_TRAVERSAL zuGenerateMacroTexture::dispatch(zuSmartPointer<zuNode>& node)
{
    if (!node || hasSegmentNode(node)) return STOP_TRAVERSAL;
    if (!isMacroTexturePossible(node, nullptr)) {
        printf("The node %s does not allow macro texture\n", nameOf(node));
        return STOP_TRAVERSAL;
    }
    if (interrupted() || _textureList->getCount() == _excludeList->getCount()) return STOP_TRAVERSAL;
    for (int e = 0; e < _excludeList->getCount(); ++e) {
        const int at = _textureList->find(_excludeList->get(e));
        if (at < 0) continue; // not collected: nothing to take out
        _textureList->remove(at);
        _geometryList->remove(at);
    }
    _excludeList->removeAll();
    if (_textureList->getCount() == 0) return STOP_TRAVERSAL;
    zuSmartPointer<zuVec2fList> positions = zuAdopt(zuVec2fList::_instantiate());
    zuSmartPointer<zuBitMask> transposed = zuAdopt(zuBitMask::_instantiate());
    if (!findMacroTexture(positions, transposed)) {
        printf("Did not find a suitable macro texture for the node %s\n", nameOf(node));
        return STOP_TRAVERSAL;
    }
    if (interrupted()) return STOP_TRAVERSAL;
    zuSmartPointer<zuTextureAttr> texture = createMacroTexture(positions, transposed);
    zuImage* macro = texture ? texture->getImage(0) : nullptr;
    if (!macro) {
        printf("Did not find a suitable macro texture for the node %s\n", nameOf(node));
        return STOP_TRAVERSAL;
    }
    printf("The macro texture has been generated: size (%d %d)\n", macro->getWidth(), macro->getHeight());
    zuSmartPointer<zuTextureBindAttr> bind =
        zuAdopt(zuTextureBindAttr::_instantiateFromPool(getCreationMemoryPool()));
    bind->setTexture(texture);
    if (!interrupted()) {
        replaceTextureBind(node, bind, positions, transposed);
        remapTextureCoords(unsigned(macro->getWidth()), unsigned(macro->getHeight()), positions, transposed);
        printf("The texture has been successfully generated for the node %s\n", nameOf(node));
    }
    return STOP_TRAVERSAL;
}

ZU_CLASS(zuGeometryListList, zuObjectList, ZU_CONCRETE)
std::span<const Qel::Opt::zuFieldRange> zuGenerateMacroTexture::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::atLeast("_maxHeight", 1),
                                               zuFieldRange::atLeast("_maxWidth", 1)};
    return kRanges;
}

ZU_CLASS(zuGenerateMacroTexture, zuOptTraverseGraph, ZU_CONCRETE, ZU_FIELD(maxHeight).setDefault(256u),
         ZU_FIELD(maxWidth).setDefault(256u),
         ZU_FIELD(generatedTextureFormat).setDefault(7).setEnum(&Qel::Gfx::getZU_GFX_TEXTURE_FORMATMetaEnum),
         ZU_FIELD(outputTextureName).setDefault("generatedTexture.png"), ZU_FIELD(ignoreInstantiation),
         ZU_FIELD(useRepeatMode), ZU_FIELD(textureList).created(), ZU_FIELD(excludeList).created(),
         ZU_FIELD(repeatList).created(), ZU_FIELD(geometryList).created(), ZU_FIELD(fileName),
         ZU_FIELD(sectionName), ZU_FIELD(section))

} // namespace Qel::Opt
