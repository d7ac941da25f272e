/*
 * Converts the images a visit reaches to one target format and adds up the bytes saved. Settings
 * come from a registry section, including a list of image names to exclude or include. Each image
 * first passes a series of checks (size, name list, alpha loss) and then goes either to palette
 * quantization or to direct conversion, the latter with a detour through a 24- or 32-bit format
 * where needed. After the visit the total is printed and the settings go back to their defaults,
 * so configure has to run before each visit that needs other ones.
 */
#include <zuopt/zuConvertImage.h>
#include <zuopt/zuQuantizeImage.h>

#include <zucore/zuFiles.h>
#include <zucore/zuRegistry.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Gfx::zuImage;
using Qel::Gfx::zuImageUtils;
using Qel::Gfx::zuTextureFormatInfo;
namespace Fmt = Qel::Gfx;

namespace {
struct FormatName {
    const char* name;
    int format;
};
// The names must stay in lower case: configure lowers its input and formatFromName compares
// exactly. formatNamesText builds its list from this table, so a new entry shows up in the error
// message by itself.
const FormatName kFormatNames[] = {
    {"l_8", 0},
    {"a_8", 1},
    {"la_44_8", 2},
    {"la_88_16", 3},
    {"rgb_332_8", 4},
    {"rgb_888_24", 5},
    {"rgba_2222_8", 6},
    {"rgba_8888_32", 7},
    {"rgba_5551_16", 8},
    {"rgba_4444_16", 9},
    {"rgb_565_16", 10},
    {"rgba_3328_16", 11},
    {"rgba_5553_16", 12},
    {"dxt1", 14},
    {"dxt3", 15},
    {"tiled_rgba_5553_16_gamecube", 21},
    {"tiled_rgb_565_16_gamecube", 22},
    {"tiled_l_8_gamecube", 23},
    {"tiled_la_88_16_gamecube", 24},
    {"tiled_la_44_8_gamecube", 25},
    {"x_8", 0x10000},
    {"x_4", 0x10001},
};

struct OrderName {
    const char* name;
    int order;
};
const OrderName kOrderNames[] = {{"default", 100}, {"dx", 101}, {"psx2", 102}};

constexpr int kDefaultFormat = Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_5551_16;
constexpr int kDefaultOrder = Fmt::ZU_GFX_IMAGE_ORDER_RGBA;
constexpr uint32_t kDefaultAlphaBits = 8;
constexpr int kDefaultThreshold = 100;

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF,
// which a plain char above 127 may become.
std::string lowerCase(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The format names a script may give, as the order's message lists its
// names: "L_8, A_8, ..., X_4".
std::string formatNamesText()
{
    std::string text;
    for (const FormatName& f : kFormatNames) {
        if (!text.empty()) text += ", ";
        for (const char* c = f.name; *c; ++c) text += char(std::toupper(static_cast<unsigned char>(*c)));
    }
    return text;
}

// Never gives null, so the result can go straight to a %s.
const char* nameOf(const zuImage* image)
{
    const char* n = image ? image->getName() : nullptr;
    return n ? n : "";
}
} // namespace

void zuConvertImage::userConstruct()
{
    zuOptVisitObject::userConstruct();
    reset();
}

zuMetaObject* zuConvertImage::getVisitedObjectMeta() { return zuImage::getClassMetaSafe(); }

// Expects lower case. A null or unknown name gives -1, which no table entry uses.
int zuConvertImage::formatFromName(const char* name)
{
    for (const FormatName& f : kFormatNames)
        if (name && std::strcmp(name, f.name) == 0) return f.format;
    return -1;
}

// Indexed and compressed formats are not described by component sizes, so their bits per pixel are
// asked for directly. For the rest the components are added up: 5, 5, 5 and 1 bits make 16.
int zuConvertImage::estimatedBits(int format)
{
    if (zuTextureFormatInfo::isIndexed(format) || zuTextureFormatInfo::isCompressed(format))
        return zuTextureFormatInfo::getBitsPerPixel(format);
    int bits[5];
    zuTextureFormatInfo::getComponentBits(format, bits);
    return bits[0] + bits[1] + bits[2] + bits[3] + bits[4];
}

// Settings are applied one by one, so an unknown order name returns false with the new format
// already stored. Without a registry the present settings stand and the answer is true.
bool zuConvertImage::configure(int section)
{
    const Qel::Core::zuRegistry* registry = _registry;
    if (!registry) return true;
    std::string value;
    if (registry->getValue(section, formatToken, value, "")) {
        value = lowerCase(value);
        const int format = formatFromName(value.c_str());
        if (format < 0) {
            printf("Format %s not recognized (%s)\n", value.c_str(), formatNamesText().c_str());
            return false;
        }
        _format = format;
    }
    if (registry->getValue(section, orderToken, value, "")) {
        value = lowerCase(value);
        const OrderName* found = nullptr;
        for (const OrderName& o : kOrderNames)
            if (value == o.name) found = &o;
        if (!found) {
            printf("order %s not recognized (DEFAULT, DX, PSX2)\n", value.c_str());
            return false;
        }
        _order = found->order;
    }
    // Only the value true has an effect here; any other leaves the flag as it was.
    if (registry->getValue(section, preserveAlphaToken, value, "") && lowerCase(value) == "true")
        _preserveAlpha = true;
    // This must follow the format step, because the probe is a 1 by 1 image in the format just
    // chosen. If it cannot be allocated, the previous bit count stays.
    if (_preserveAlpha) {
        // The alpha bits an image of the target format keeps.
        zuSmartPointer<zuImage> probe = zuAdopt(zuImage::_instantiate());
        if (probe->allocateImageMemory(1, 1, _format)) _targetAlphaBits = uint32_t(probe->getAlphaBits());
    }
    if (registry->getValue(section, imageListFilenameToken, value, "")) {
        _imageListFilename = value.c_str();
        if (!value.empty()) {
            zuSmartPointer<Qel::Core::zuFile> file = zuAdopt(Qel::Core::zuFile::_instantiate());
            // A list file that does not open is not an error: its name is kept and the image list
            // stays as it was.
            if (file->open(value.c_str(), "r")) {
                parseImageListFile(file);
                file->close();
            }
        }
    }
    if (registry->getValue(section, isExcludeToken, value, "")) {
        value = lowerCase(value);
        // Any other word leaves the mode unchanged.
        if (value == "exclude") _isExclude = true;
        if (value == "include") _isExclude = false;
    }
    return true;
}

int zuConvertImage::parseImageListFile(Qel::Core::zuFile* file)
{
    if (!file) return 0;
    zuSmartPointer<Qel::Core::zuStringRefList> entries = zuAdopt(Qel::Core::zuStringRefList::_instantiate());
    // The text is read through the file's name, not through the open file. Entries are reduced by
    // getFileName just as isSelected reduces image names; both sides need the same treatment to
    // match. They are added to whatever the list already holds.
    if (!zuImageUtils::parseTextFile(file->getFileName(), entries)) return 0;
    for (int i = 0; i < entries->getCount(); ++i)
        _imageList->append(Qel::Core::zuStringObj(zuImageUtils::getFileName(entries->get(i).c_str())));
    return 1;
}

void zuConvertImage::reportStatistics() { printf("total savings of image size = (%d)\n", _totalSizeSavings); }

// Called at construction and after every visit. The values must agree with the defaults in the
// class registration below. _convertIfSmaller is not among them and keeps its value.
void zuConvertImage::reset()
{
    _format = kDefaultFormat;
    _order = kDefaultOrder;
    _preserveAlpha = false;
    _targetAlphaBits = kDefaultAlphaBits;
    if (_imageList) _imageList->removeAll();
    _isExclude = true;
    _totalSizeSavings = 0;
    _imageListFilename = "";
    _palettizationThreshold = kDefaultThreshold;
}

void zuConvertImage::postVisit()
{
    // The report has to come first, since reset clears the total.
    reportStatistics();
    reset();
}

void zuConvertImage::visitor(zuObject* object)
{
    convertImage(zuImage::dynamicCast(object), _format, _order);
}

// Tells whether every alpha value in use survives a cut to the given number of bits. Images
// without alpha, or with no more alpha bits than the target, pass without a look at the pixels; a
// histogram that cannot be made counts as a loss.
bool zuConvertImage::isAlphaPreserved(int bits, const zuImage* image)
{
    if (!image) return true;
    const int a = image->getAlphaBits();
    if (a == 0 || a <= bits) return true;
    uint64_t counts[256];
    if (!zuImageHistogramBase::alphaHistogram(image, counts)) return false;
    for (int v = 0; v < 256; ++v) {
        if (!counts[v]) continue;
        // With no alpha bits left each pixel turns opaque, so 255 is the only value that survives.
        if (bits <= 0) {
            if (v != 255) return false;
            continue;
        }
        // The top `bits` bits of v, replicated down to 8 bits.
        const int top = v >> (8 - bits);
        // With bits = 3 and v = 182, top is 5 and the shifts 5, 2 and -1 give 160 + 20 + 2 = 182,
        // so the value survives. With v = 190, top is 5 again and the result is 182, a change.
        int replicated = 0;
        for (int shift = 8 - bits; shift > -bits; shift -= bits)
            replicated |= shift >= 0 ? top << shift : top >> -shift;
        // Only the image's own a bits are compared. With a = 4, bits = 1 and v = 240, the
        // replicated 255 and 240 both shift down to 15, so the value counts as kept.
        if (((replicated & 0xFF) >> (8 - a)) != (v >> (8 - a))) return false;
    }
    return true;
}

// A named image passes in exclude mode if it is not listed and in include mode if it is. With an
// empty list, exclude mode therefore lets all named images through and include mode none.
bool zuConvertImage::isSelected(const zuImage* image)
{
    const char* name = image->getName();
    if (name && *name) {
        const std::string file = zuImageUtils::getFileName(name);
        bool listed = false;
        for (int i = 0; i < _imageList->getCount() && !listed; ++i) listed = file == (*_imageList)[i].str();
        if (_isExclude && listed) {
            printf("Image (%s) excluded from conversion\n", name);
            return false;
        }
        if (!_isExclude && !listed) {
            printf("Image (%s) not included in conversion\n", name);
            return false;
        }
        return true;
    }
    // An image without a name can never be listed, so include mode turns it away once the list has
    // entries.
    if (_imageList->getCount() > 0 && !_isExclude) {
        printf("Image not included in conversion because it has no name\n");
        return false;
    }
    return true;
}

// All work is done on a copy, and the image is overwritten only at the end, so each early return
// leaves it as it was.
bool zuConvertImage::palettize(zuImage* image, int format)
{
    zuSmartPointer<zuImage> work = zuAdopt(image->copy());
    if (!work) return false;
    // The quantizer is given plain color: an indexed source, such as X_8 on its way to X_4, is
    // expanded first, and packed pixels are unpacked.
    if (work->isIndexed() && !work->convert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) return false;
    if (work->isPacked() && !work->unpack()) return false;
    if (work->getFormat() == Fmt::ZU_GFX_TEXTURE_FORMAT_L_8) return false;
    work->setPlatformSpecificOrder();
    zuSmartPointer<zuQuantizeImage> quantizer = zuAdopt(zuQuantizeImage::_instantiate());
    float l2 = 0.0f, lInfinity = 0.0f;
    const int count = quantizer->quantize(work, format, true, l2, lInfinity);
    if (count <= 0) return false;
    // The largest error may equal the threshold: with 100, an error of 100 passes and 101 is
    // refused. The palette is then dropped along with the copy.
    if (float(_palettizationThreshold) < lInfinity) {
        printf("probable bad palettization: paletteColorsCount (%d), l2Error = (%g). lInfinity error = (%d), "
               "image name (%s)\n",
               count, double(l2), int(lInfinity), nameOf(image));
        return false;
    }
    printf(
        "palettization: paletteColorsCount (%d), l2Error = (%g). lInfinity error = (%d), image name (%s)\n",
        count, double(l2), int(lInfinity), nameOf(image));
    image->copyFrom(work, Qel::Core::kCopyDeep);
    return true;
}

bool zuConvertImage::convertDirect(zuImage* image, int format)
{
    const bool toDXT = format == Fmt::ZU_GFX_TEXTURE_FORMAT_DXT1 || format == Fmt::ZU_GFX_TEXTURE_FORMAT_DXT3;
    // The DXT formats are reached from 32-bit RGBA, so other sources are brought there first, in
    // the image itself.
    if (toDXT && image->getFormat() != Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32) {
        if (image->canConvert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32)) {
            image->convert(Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
        } else {
            printf("Cannot do implicit converion to RGBA_32 from format (%d).\n", image->getFormat());
            printf("   This Conversion is required for subsequent DXT conversion.\n");
        }
    }
    if (image->canConvert(format)) return image->convert(format);
    if (image->isIndexed()) return false;
    // No direct way exists, so go through a true-color format. It has an alpha channel if the
    // image has one; through RGB the alpha would be lost before the last step. Both steps run on a
    // copy, so a failure in either changes nothing.
    const int intermediate =
        image->hasAlpha() ? Fmt::ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 : Fmt::ZU_GFX_TEXTURE_FORMAT_RGB_888_24;
    if (!image->canConvert(intermediate)) return false;
    zuSmartPointer<zuImage> work = zuAdopt(image->copy());
    if (!work || !work->convert(intermediate) || !work->canConvert(format) || !work->convert(format))
        return false;
    image->copyFrom(work, Qel::Core::kCopyDeep);
    return true;
}

void zuConvertImage::convertImage(zuImage* image, int format, int)
{
    if (!image) return;
    const char* name = nameOf(image);
    // Strictly smaller only: for a 16-bit target an 8-bit image is skipped, while a 16-bit image
    // of another format goes on.
    if (_convertIfSmaller && image->getTotalBitsPerPixel() < estimatedBits(format)) {
        printf("Image (%s) is already using a smaller image format\n", name);
        return;
    }
    // Size and depth are noted before the conversion, which changes the image in place.
    const int sizeBefore = int(image->getByteSize());
    const int bitsBefore = image->getTotalBitsPerPixel();
    if (!isSelected(image)) return;
    if (_preserveAlpha && !isAlphaPreserved(int(_targetAlphaBits), image)) {
        printf("Not converting image %s to preserve alpha values.\n", name);
        return;
    }
    const int present = image->getFormat();
    // Quantization is needed when a true-color image gets a palette and when a palette shrinks
    // from X_8 to X_4. Other pairs, palette to true color among them, convert directly.
    const bool toPalette =
        (zuTextureFormatInfo::isIndexed(format) && !image->isIndexed()) ||
        (present == Fmt::ZU_GFX_TEXTURE_FORMAT_X_8 && format == Fmt::ZU_GFX_TEXTURE_FORMAT_X_4);
    const bool converted = toPalette ? palettize(image, format) : convertDirect(image, format);
    if (!converted) {
        printf("NOT converted (%s) from format (%d) to format (%d)\n", name, present, format);
        return;
    }
    const int sizeAfter = int(image->getByteSize());
    // Signed: an image of 16384 bytes that becomes 8192 adds 8192, and one that grows lowers the
    // total.
    _totalSizeSavings += sizeBefore - sizeAfter;
    printf("converted %s from (%d bytes) (%d bpp) to format %d (%d bytes)(%d bpp)\n", name, sizeBefore,
           bitsBefore, image->getFormat(), sizeAfter, image->getTotalBitsPerPixel());
}

std::span<const Qel::Opt::zuFieldRange> zuConvertImage::getFieldRanges() const
{
    using Qel::Opt::zuFieldRange;
    // isAlphaPreserved shifts by 8 minus the alpha bits, so more than 8 would make the shift count
    // negative. The array is static because the returned span only points to it.
    static constexpr zuFieldRange kRanges[] = {zuFieldRange::between("_targetAlphaBits", 0, 8),
                                               zuFieldRange::atLeast("_palettizationThreshold", 0)};
    return kRanges;
}

std::span<const char* const> zuConvertImage::getOwnKeys() const
{
    static constexpr const char* kKeys[] = {formatToken, orderToken, isExcludeToken};
    return kKeys;
}

// Format 8 is rgba_5551_16 and order 100 is default in the name tables above, the same values
// reset restores.
ZU_CLASS(zuConvertImage, zuOptVisitObject, ZU_CONCRETE,
         ZU_FIELD(format).setDefault(8).setEnum(&Qel::Gfx::getZU_GFX_TEXTURE_FORMATMetaEnum),
         ZU_FIELD(order).setDefault(100).setEnum(&Qel::Gfx::getZU_GFX_IMAGE_ORDERMetaEnum),
         ZU_FIELD(preserveAlpha), ZU_FIELD(targetAlphaBits).setDefault(8u), ZU_FIELD(imageList).created(),
         ZU_FIELD(isExclude).setDefault(true), ZU_FIELD(totalSizeSavings), ZU_FIELD(imageListFilename),
         ZU_FIELD(palettizationThreshold).setDefault(100), ZU_FIELD(convertIfSmaller).setDefault(true))

} // namespace Qel::Opt
