// The colour quantiser: a median-cut palette over a colour histogram, and
// the mapping of every pixel to a palette entry, nearest or with
// Floyd-Steinberg error diffusion, with its RMS and largest error.
#pragma once

#include <zuopt/zuImageHistogram.h>

namespace Qel::Opt {

class zuQuantizeImage : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuQuantizeImage)
public:
    enum zuQuantizeImagePhaseEnum {
        e0 = 0,
        eInit = 1,
        eComputePalette = 2,
        eInverseColormap = 3,
        eFinished = 4
    };
    static Qel::Core::zuMetaEnum* getzuQuantizeImagePhaseEnumMetaEnum();
    // Entries of the error-limit table: errors -255 ... 255.
    static constexpr int kErrorLimitEntries = 511;

    // Palettizes the image in place to `format` (0x10000: 256 colours,
    // 0x10001: 16): answers the palette's colour count; 0 or less when no
    // palette could be made (the image is unchanged), -1 when the mapping
    // failed. The image's bytes must be in the platform order (RGBA) and of
    // format 7, 5 or 3. `l2Error` gets the RMS error, `lInfinityError` the
    // largest component difference.
    int quantize(Qel::Gfx::zuImage* image, int format, bool dither, float& l2Error, float& lInfinityError);
    // The histogram of the class for the first image's format (none for
    // other formats), prepared for the images' alpha levels.
    void createHistogram(const Qel::Gfx::zuImageList* images);
    // Counts the images, runs the median cut towards colourCount - 2 boxes
    // and fills the table: entry 0 transparent black, entry 1 opaque white,
    // then the box colours. Answers the number of entries (the table is
    // shrunk to it), or 0 or less on failure.
    int computePalette(const Qel::Gfx::zuImageList* images, int colourCount, Qel::Gfx::zuClut* table);
    // Splits the largest box until `boxCount` boxes (or nothing to split);
    // answers the number of boxes.
    int splitBoxes(int boxCount);
    int removeInvalidBoxes();

    void initErrorLimit();
    int getErrorLimit(int error) const;
    // Map `source` (layout order) to the indices of `destination` (an 8-bit
    // indexed image of the same size) through `palette`; add the RMS error
    // and raise the largest error. Always true.
    bool mapDithered(const Qel::Gfx::zuImage* source, const Qel::Gfx::zuClut* palette,
                     Qel::Gfx::zuImage* destination, float& rmsError, float& maxError);
    bool mapNearest(const Qel::Gfx::zuImage* source, const Qel::Gfx::zuClut* palette,
                    Qel::Gfx::zuImage* destination, float& rmsError, float& maxError);

    zuImageHistogramBase* getHistogram() const { return _histogram; }
    zuCBBoxList* getBoxList() const { return _bboxList; }
    int getPhase() const { return _phase; }

    // An 8-bit indexed image of w x h with the given name (platform order).
    static Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> makeIndexedImage(int width, int height,
                                                                         const char* name);
    // Packs an 8-bit indexed image whose indices are below 16 into the
    // 4-bit format, keeping its table; false (unchanged) otherwise.
    static bool packToFourBits(Qel::Gfx::zuImage* image);

    ZU_FIELD_HANDLE(ObjectRef, bboxList);
    ZU_FIELD_HANDLE(ObjectRef, histogram);
    ZU_FIELD_HANDLE(Enum, phase);
    ZU_FIELD_HANDLE(MemoryRef, errorLimit);

protected:
    // Shared preparation of the two mappings: the palette copied into the
    // histogram's layout and the cache cleared.
    Qel::Core::zuSmartPointer<Qel::Gfx::zuClut> prepareMapping(const Qel::Gfx::zuClut* palette);
    // Adds the finished RMS error of a mapping.
    static void finishErrors(double sum, const Qel::Gfx::zuImage* source, float& rmsError);

    Qel::Core::zuSmartPointer<zuCBBoxList> _bboxList;
    Qel::Core::zuSmartPointer<zuImageHistogramBase> _histogram;
    int32_t _phase;
    Qel::Core::zuMemoryRef<int32_t> _errorLimit;
};

// Maps an image onto a given colour table and gives it `format` (indexed):
// false when the image or table is missing or empty, the format is not
// indexed, a 4-bit format gets more than 16 entries, or the image cannot
// be brought to format 3, 5 or 7.
bool setImageClut(Qel::Core::zuSmartPointer<Qel::Gfx::zuImage> image,
                  Qel::Core::zuSmartPointer<Qel::Gfx::zuClut> clut, int format);

} // namespace Qel::Opt
