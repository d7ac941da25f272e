// Images and colour tables.
//
// Pixels are stored row after row from the top, each row packed tightly
// (ceil(width x bits / 8) bytes; block-compressed formats by 4 x 4 blocks).
// Formats are ZU_GFX_TEXTURE_FORMAT values; 24- and 32-bit formats keep
// their bytes in the image's component order (ZU_GFX_IMAGE_ORDER; the
// platform order is RGBA, 100). Packed formats hold their channels from the
// most significant bit down in a little-endian word, in the order the
// format's name gives (rgb_565_16: red in bits 15-11).
//
// Conversions go through 32-bit RGBA and cover every format from 0 to 11
// and both indexed formats. An indexed target needs an image with no more
// colours than its table holds (exact palette; quantising is the
// optimizer's). DXT1 and DXT3 (14, 15) are made from and read into 32-bit
// RGBA (format 7) only; DXT1 keeps alpha as transparent or not (below 128
// is transparent), DXT3 in 4 bits. Format 12 (rgba_5553_16) and the tiled
// formats 21-25 are kept and copied as bytes but never converted: convert
// answers false with a "not converted" report rather than making wrong
// pixels, and canConvert answers false.
//
// Files: load(name) and loadFromMemory pick the decoder by the bytes'
// signature (PNG, JPEG), else by the name's extension: ".png" (libpng),
// ".jpg"/".jpeg" (libjpeg), ".tga" (ours: types 1, 2, 3 and their RLE
// forms 9, 10, 11); a name for the type is a path, not a URL with a query.
// save(name) writes the same three; saveAsPNG writes PNG. Files are read
// with zuReadWholeFile, so named memory files work too. A damaged or
// unsupported file gives false and a report; the image is left as it was.
// Within the budget of a load (zuLoadBudget.h) the pixels an image decodes
// to count, from its header, before they are taken: one the budget refuses
// gives false without a report (the load tells why). So do the pixels
// every other image operation takes (allocateImageMemory: a resize, a
// copy, a conversion), when they are taken: an operation the budget
// refuses takes nothing and fails without a report.
// Limits: at most 32768 pixels a side and 1 GiB of pixels, and never more
// than the file can hold (checked before pixel memory is taken: PNG chunks
// must lie within the file, ancillary PNG chunks take at most 8 MiB, TGA
// run packets are counted first).
#pragma once

#include <zucore/zuNamedObject.h>

#include <string>

namespace Qel::Gfx {

enum ZU_GFX_TEXTURE_FORMAT {
    ZU_GFX_TEXTURE_FORMAT_L_8 = 0,
    ZU_GFX_TEXTURE_FORMAT_A_8 = 1,
    ZU_GFX_TEXTURE_FORMAT_LA_44_8 = 2,
    ZU_GFX_TEXTURE_FORMAT_LA_88_16 = 3,
    ZU_GFX_TEXTURE_FORMAT_RGB_332_8 = 4,
    ZU_GFX_TEXTURE_FORMAT_RGB_888_24 = 5,
    ZU_GFX_TEXTURE_FORMAT_RGBA_2222_8 = 6,
    ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32 = 7,
    ZU_GFX_TEXTURE_FORMAT_RGBA_5551_16 = 8,
    ZU_GFX_TEXTURE_FORMAT_RGBA_4444_16 = 9,
    ZU_GFX_TEXTURE_FORMAT_RGB_565_16 = 10,
    ZU_GFX_TEXTURE_FORMAT_RGBA_3328_16 = 11,
    ZU_GFX_TEXTURE_FORMAT_RGBA_5553_16 = 12,
    ZU_GFX_TEXTURE_FORMAT_DXT1 = 14,
    ZU_GFX_TEXTURE_FORMAT_DXT3 = 15,
    ZU_GFX_TEXTURE_FORMAT_TILED_RGBA_5553_16_GAMECUBE = 21,
    ZU_GFX_TEXTURE_FORMAT_TILED_RGB_565_16_GAMECUBE = 22,
    ZU_GFX_TEXTURE_FORMAT_TILED_L_8_GAMECUBE = 23,
    ZU_GFX_TEXTURE_FORMAT_TILED_LA_88_16_GAMECUBE = 24,
    ZU_GFX_TEXTURE_FORMAT_TILED_LA_44_8_GAMECUBE = 25,
    ZU_GFX_TEXTURE_FORMAT_X_8 = 0x10000, // 8-bit indexed, 256 colours
    ZU_GFX_TEXTURE_FORMAT_X_4 = 0x10001, // 4-bit indexed, 16 colours (high nibble first)
};
Qel::Core::zuMetaEnum* getZU_GFX_TEXTURE_FORMATMetaEnum();

enum ZU_GFX_IMAGE_ORDER {
    ZU_GFX_IMAGE_ORDER_RGBA = 100,
    ZU_GFX_IMAGE_ORDER_BGRA = 101,
    ZU_GFX_IMAGE_ORDER_ARGB = 102,
};
Qel::Core::zuMetaEnum* getZU_GFX_IMAGE_ORDERMetaEnum();

// Facts about a format (false / 0 for an unknown one).
struct zuTextureFormatInfo {
    static bool isKnown(int format);
    static bool isIndexed(int format);
    static bool isPacked(int format);      // channels share bytes
    static bool isCompressed(int format);  // DXT
    static bool isConvertible(int format); // convert can make and read it from and to every such format
    static bool hasAlpha(int format);
    static int getBitsPerPixel(int format);
    static int getAlphaBits(int format);
    // Bits of each channel (r, g, b, a, luminance); 0 when absent.
    static void getComponentBits(int format, int bits[5]);
    static int getColorTableSize(int format); // 256, 16 or 0
    static const char* getName(int format);
};

// A colour table: up to 256 RGBA entries.
class zuClut : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuClut)
public:
    static constexpr int kMaxEntries = 256;
    // n entries (at most 256) of `format` (7, RGBA; the only one kept), zeroed.
    bool configure(int n, int format = ZU_GFX_TEXTURE_FORMAT_RGBA_8888_32);
    int getEntryCount() const { return _count; }
    int getFormat() const { return _format; }
    // The four bytes (r, g, b, a) of entry i; null out of range.
    const uint8_t* getEntry(int i) const { return (i >= 0 && i < _count) ? _entries + 4 * i : nullptr; }
    bool setEntry(int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // Keeps the first n entries.
    void shrink(int n)
    {
        if (n >= 0 && n < _count) _count = n;
    }
    bool equals(const zuClut* other) const;
    // A table read from a file keeps its entries only when its count fits the
    // table's bytes (0 to kMaxEntries) and its format is RGBA; otherwise it is
    // reported and emptied.
    void postRead() override;

    ZU_FIELD_HANDLE(Int, count);
    ZU_FIELD_HANDLE(Int, format);
    ZU_FIELD_HANDLE(UnsignedCharArray, entries);

protected:
    int _count;
    int _format;
    uint8_t _entries[4 * kMaxEntries];
};

class zuImage : public Qel::Core::zuNamedObject {
    ZU_DECLARE_CLASS(zuImage)
public:
    enum Component { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3 };

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getFormat() const { return _format; }
    // Sets the format field only (the pixels stay as they are); false when
    // the pixel memory does not fit the new format.
    bool setFormat(int format);
    int getComponentOrder() const { return _order ? _order : ZU_GFX_IMAGE_ORDER_RGBA; }
    void setComponentOrder(int order); // reorders the bytes of 24/32-bit pixels
    static int getPlatformSpecificOrder() { return ZU_GFX_IMAGE_ORDER_RGBA; }
    void setPlatformSpecificOrder() { setComponentOrder(getPlatformSpecificOrder()); }
    // Byte index of component c (kRed...kAlpha) in a 4-byte pixel of `order`.
    static int getIndexFromComponentOrder(int order, int component);

    const char* getFileName() const { return _fileName.c_str(); }
    void setFileName(const char* n) { _fileName = n; }

    int getBitsPerPixel() const { return zuTextureFormatInfo::getBitsPerPixel(_format); }
    int getTotalBitsPerPixel() const { return getBitsPerPixel(); }
    // Whole bytes per pixel (component count of the byte formats); 0 for
    // formats below 8 bits per pixel.
    int getBytesPerPixel() const { return getBitsPerPixel() / 8; }
    int getAlphaBits() const { return zuTextureFormatInfo::getAlphaBits(_format); }
    bool hasAlpha() const { return zuTextureFormatInfo::hasAlpha(_format); }
    bool isIndexed() const { return zuTextureFormatInfo::isIndexed(_format); }
    bool isPacked() const { return zuTextureFormatInfo::isPacked(_format); }
    size_t getRowSize() const;
    size_t getByteSize() const;
    static size_t computeByteSize(int format, int width, int height);
    uint8_t* getPixels() const { return _pixels._data; }
    uint8_t* getPixelMemory() const { return _pixels._data; }
    // Bytes the pixel memory holds (getByteSize when the image is sound).
    size_t getMemorySize() const { return size_t(_pixels._count > 0 ? _pixels._count : 0); }

    zuClut* getClut() const { return _clut; }
    void setClut(zuClut* c) { _clut = c; }

    // Size and format with zeroed pixel memory; false for bad sizes or
    // formats (the image is then empty).
    bool allocateImageMemory(int width, int height, int format);
    bool allocateImageMemory() { return allocateImageMemory(_width, _height, _format); }
    // Pixels from a buffer whose rows are padded to a multiple of `rowAlign`
    // bytes (4, as the callers hand them).
    bool loadBuffer(int format, int width, int height, const void* bytes, int rowAlign = 4);
    // Pixel (x, y) as RGBA bytes (through the colour table for indexed
    // images); false outside the image or for a format that is not converted.
    bool getPixel(int x, int y, uint8_t rgba[4]) const;

    bool canConvert(int format) const;
    // Converts in place; false (and unchanged) when not possible.
    bool convert(int format);
    // A packed image to the byte format that keeps its channels (la_44_8 to
    // la_88_16, others to rgba_8888_32 with alpha or rgb_888_24 without);
    // true and unchanged for an image that is not packed.
    bool unpack();
    // Bilinear (direct formats) or nearest (indexed) resampling in place.
    bool resample(int width, int height);
    // A new image (count 1 for the caller) turned by a multiple of 90
    // degrees counter-clockwise; null for other angles.
    zuImage* rotate(float degrees) const;
    // Writes the single-byte pixels of `source` (same size, 8 bits per
    // pixel) into component c of this 24- or 32-bit image.
    bool setComponent(int component, const zuImage* source);
    // A copy (count 1) of this image's class, pixels and fields.
    zuImage* copy() const { return static_cast<zuImage*>(createCopy(Qel::Core::kCopyDeep)); }

    bool load(const char* fileName);
    bool loadFromMemory(const void* bytes, size_t size, const char* nameForType);
    // The most pixel bytes an image file may decode to (every reader, every
    // thread); a larger image is refused before its memory is taken.
    static constexpr size_t kDefaultMaxDecodedBytes = size_t(256) << 20;
    static size_t getMaxDecodedBytes();
    static void setMaxDecodedBytes(size_t bytes);
    // The pixel bytes that loadFromMemory would decode the file to, read
    // from its header (size and pixel format) without decoding it or taking
    // memory for its pixels; 0 when the readers refuse the header.
    static size_t computeDecodedByteSize(const void* bytes, size_t size, const char* nameForType);
    bool save(const char* fileName) const;
    bool saveAsPNG(const char* fileName) const;
    bool saveAsTGA(const char* fileName) const;
    bool saveAsJPEG(const char* fileName, int quality = 90) const;

    void postRead() override; // checks the pixel memory against size and format

    ZU_FIELD_HANDLE(String, fileName);
    ZU_FIELD_HANDLE(Int, width);
    ZU_FIELD_HANDLE(Int, height);
    ZU_FIELD_HANDLE(Enum, format);
    ZU_FIELD_HANDLE(Enum, order);
    ZU_FIELD_HANDLE(ObjectRef, clut);
    ZU_FIELD_HANDLE(MemoryRef, pixels);

protected:
    friend struct zuImageCodec;
    Qel::Core::zuStringRef _fileName;
    int _width;
    int _height;
    int _format;
    int _order;
    Qel::Core::zuSmartPointer<zuClut> _clut;
    Qel::Core::zuMemoryRef<uint8_t> _pixels;
};

class zuImageList : public Qel::Core::zuTObjectList<zuImage> {
    ZU_DECLARE_CLASS(zuImageList)
};

// An image kept in its own file beside a ZUB file: the directory (the
// image folder), the file name of the entry, two reference-mode values kept
// for the writer, and the image object. The entry name is a plain file
// name: one that holds a folder separator or "..", or is empty, gives no
// path; the folder name is relative (no leading "/", no drive, no "\\")
// and none of its steps is ".." — otherwise there is no path either, so a
// file cannot point the loader outside its base folder.
class zuExternalImageEntry : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuExternalImageEntry)
public:
    void setDirectoryName(const char* n) { _directoryName = n; }
    const char* getDirectoryName() const { return _directoryName.c_str(); }
    void setEntryName(const char* n) { _entryName = n; }
    const char* getEntryName() const { return _entryName.c_str(); }
    void setReferenceModes(int first, int second)
    {
        _referenceMode0 = first;
        _referenceMode1 = second;
    }
    int getReferenceMode(int i) const { return i == 0 ? _referenceMode0 : i == 1 ? _referenceMode1 : 0; }
    void setObject(zuImage* image) { _object = image; }
    zuImage* getObject() const { return _object; }
    // Whether the names stay inside the folder of the file that holds the
    // entry: the entry name a plain file name (not empty, ".", "..", no "/"
    // or "\"), the directory empty or a relative folder the reader follows
    // (zuIsFollowedFileName).
    bool hasFollowedNames() const;
    // The path of directory + "/" + entry name in the folder `base` (null or
    // "": the working folder), where a file in that folder finds the image
    // (zuPathInFolder); "" when the names do not stay inside it.
    std::string getPath(const char* base = nullptr) const;
    // Loads the image at the path: its bytes read beneath the folder `base`
    // (zuReadLocalTarget), so that a link in it leads nowhere outside, and
    // decoded by `decoder` (null: zuFileImagePng::zuDecodeImageFunction).
    bool load(zuImage* (*decoder)(const void* bytes, size_t size, const char* path,
                                  Qel::Core::zuMemoryPool* pool) = nullptr,
              const char* base = nullptr, Qel::Core::zuMemoryPool* pool = nullptr);
    // Writes the image as PNG at the path.
    bool save(const char* base = nullptr) const;

    ZU_FIELD_HANDLE(String, directoryName);
    ZU_FIELD_HANDLE(String, entryName);
    ZU_FIELD_HANDLE(Int, referenceMode0);
    ZU_FIELD_HANDLE(Int, referenceMode1);
    ZU_FIELD_HANDLE(ObjectRef, object);

protected:
    Qel::Core::zuStringRef _directoryName;
    Qel::Core::zuStringRef _entryName;
    int _referenceMode0;
    int _referenceMode1;
    Qel::Core::zuSmartPointer<zuImage> _object;
};

// The PNG loader that ZUB readers hand external image entries to.
class zuFileImagePng {
public:
    // A new image (count 1) read from the PNG file, or null with a report.
    static zuImage* zuLoadPngFunction(const char* path, Qel::Core::zuMemoryPool* pool);
    // A new image (count 1) decoded from the bytes of an image file (any
    // type the core knows; `path` names the type when the bytes do not), or
    // null.
    static zuImage* zuDecodeImageFunction(const void* bytes, size_t size, const char* path,
                                          Qel::Core::zuMemoryPool* pool);
};
// What decodes the bytes of an image file a ZUB file names.
typedef zuImage* (*zuImageDecoderFn)(const void* bytes, size_t size, const char* path,
                                     Qel::Core::zuMemoryPool* pool);

// Helpers of the image tools.
class zuImageUtils : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuImageUtils)
public:
    // One entry per non-empty line (trimmed); lines starting with '#' are
    // comments. False when the file cannot be read.
    static bool parseTextFile(const char* fileName, Qel::Core::zuStringRefList* out);
    // The file-name part of a path ('/' or '\').
    static std::string getFileName(const char* path);
};

// Registers the graphics classes that ZUB files hold (images, colour
// tables, vertex and index arrays, capability managers, visual contexts).
void zuZezRegisterForZUBFiles();

} // namespace Qel::Gfx

namespace Qel {
void libZUGfx_zezRegister(); // the same as Gfx::zuZezRegisterForZUBFiles
}
