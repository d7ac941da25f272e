// The image conversion pass: converts every image to a target texture
// format, palettizing through the colour quantiser when the target is
// indexed, optionally limited to or excluding the images named in a list
// file, keeping alpha when asked, and reporting the bytes saved.
#pragma once

#include <zuopt/zuOptPassBases.h>

#include <zucore/zuImage.h>
#include <zucore/zuLists.h>

namespace Qel::Core {
class zuFile;
}

namespace Qel::Opt {

class zuConvertImage : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuConvertImage)
public:
    // The names configure reads (formats, filters, "include"/"exclude").
    std::span<const char* const> getOwnKeys() const override;
    // Alpha bits of a pixel component; an error that is not negative.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    static constexpr const char* formatToken = "format";
    static constexpr const char* orderToken = "order";
    static constexpr const char* preserveAlphaToken = "preserveAlpha";
    static constexpr const char* imageListFilenameToken = "imageListFilename";
    static constexpr const char* isExcludeToken = "isExclude";
    static constexpr const char* palettizationThresholdToken = "palettizationThreshold";

    void userConstruct() override;
    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // Reads "format", "order", "preserveAlpha", "imageListFilename" and
    // "isExclude"; false (with a message) for an unknown format or order.
    bool configure(int section) override;
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;
    // Reports the savings, then resets the parameters.
    void postVisit() override;

    // Converts one image in place (every refusal is reported and leaves
    // the image as it was).
    void convertImage(Qel::Gfx::zuImage* image, int format, int order);
    // Reads the list file's entries (their file-name parts) into the image
    // list; answers 1 when the file was read, 0 otherwise.
    int parseImageListFile(Qel::Core::zuFile* file);
    void reportStatistics();
    void reset();

    // Whether the image's alpha survives `bits` alpha bits.
    static bool isAlphaPreserved(int bits, const Qel::Gfx::zuImage* image);
    // The format of a lower-case name of the format table, or -1.
    static int formatFromName(const char* name);
    // Bits per pixel that a format is estimated to need: the sum of its
    // component bits, or its bits per pixel for indexed and DXT formats.
    static int estimatedBits(int format);

    int getFormat() const { return _format; }
    void setFormat(int f) { _format = f; }
    int getOrder() const { return _order; }
    void setOrder(int o) { _order = o; }
    bool getPreserveAlpha() const { return _preserveAlpha; }
    void setPreserveAlpha(bool on) { _preserveAlpha = on; }
    uint32_t getTargetAlphaBits() const { return _targetAlphaBits; }
    void setTargetAlphaBits(uint32_t b) { _targetAlphaBits = b; }
    Qel::Core::zuStringObjList* getImageList() const { return _imageList; }
    bool getIsExclude() const { return _isExclude; }
    void setIsExclude(bool on) { _isExclude = on; }
    int getTotalSizeSavings() const { return _totalSizeSavings; }
    const char* getImageListFilename() const { return _imageListFilename.c_str(); }
    void setImageListFilename(const char* n) { _imageListFilename = n ? n : ""; }
    int getPalettizationThreshold() const { return _palettizationThreshold; }
    void setPalettizationThreshold(int t) { _palettizationThreshold = t; }
    bool getConvertIfSmaller() const { return _convertIfSmaller; }
    void setConvertIfSmaller(bool on) { _convertIfSmaller = on; }

    ZU_FIELD_HANDLE(Enum, format);
    ZU_FIELD_HANDLE(Enum, order);
    ZU_FIELD_HANDLE(Bool, preserveAlpha);
    ZU_FIELD_HANDLE(UnsignedInt, targetAlphaBits);
    ZU_FIELD_HANDLE(ObjectRef, imageList);
    ZU_FIELD_HANDLE(Bool, isExclude);
    ZU_FIELD_HANDLE(Int, totalSizeSavings);
    ZU_FIELD_HANDLE(String, imageListFilename);
    ZU_FIELD_HANDLE(Int, palettizationThreshold);
    ZU_FIELD_HANDLE(Bool, convertIfSmaller);

protected:
    // Step of convertImage: the list says whether the image takes part.
    bool isSelected(const Qel::Gfx::zuImage* image);
    // Step of convertImage: palettizes; true when the image was replaced.
    bool palettize(Qel::Gfx::zuImage* image, int format);
    // Step of convertImage: direct or through 32-bit RGBA or 24-bit RGB.
    bool convertDirect(Qel::Gfx::zuImage* image, int format);

    int32_t _format;
    int32_t _order;
    bool _preserveAlpha;
    uint32_t _targetAlphaBits;
    Qel::Core::zuSmartPointer<Qel::Core::zuStringObjList> _imageList;
    bool _isExclude;
    int32_t _totalSizeSavings;
    Qel::Core::zuStringRef _imageListFilename;
    int32_t _palettizationThreshold;
    bool _convertIfSmaller;
};

} // namespace Qel::Opt
