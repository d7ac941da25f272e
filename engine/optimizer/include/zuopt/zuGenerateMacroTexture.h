// The macro-texture pass: packs the textures used under one node into one
// power-of-two texture on a grid of square cells (some images transposed),
// binds it in place of the separate textures and remaps the texture
// coordinates of the geometry drawn with them.
//
// One run treats the first node it reaches. The lists and the size limits
// start afresh each run. Images without pixels are left out with a
// message; coordinates outside 0..1 count as repeats. The macro image is
// saved as PNG beside the file being optimized when the optimizer knows
// its folder.
#pragma once

#include <zuopt/zuOptPassBases.h>

#include <zucore/zuMath.h>
#include <zucore/zuTextureAttrs.h>
#include <zusg/zuAttrSet.h>
#include <zusg/zuGroup.h>

namespace Qel::Opt {

class zuGeometryListList : public Qel::Core::zuTObjectList<Qel::Sg::zuGeometryList> {
    ZU_DECLARE_CLASS(zuGeometryListList)
};

class zuGenerateMacroTexture : public zuOptTraverseGraph {
    ZU_DECLARE_CLASS(zuGenerateMacroTexture)
public:
    // A macro texture of at least one pixel each way.
    std::span<const Qel::Opt::zuFieldRange> getFieldRanges() const override;
    using zuVec2fList = Qel::Math::zuVec2fList;
    using zuBitMask = Qel::Sg::zuBitMask;
    using zuTextureAttr = Qel::Attrs::zuTextureAttr;
    using zuTextureBindAttr = Qel::Attrs::zuTextureBindAttr;
    using zuImage = Qel::Gfx::zuImage;

    void userConstruct() override;
    void userDestruct() override;
    using zuOptTraverseGraph::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // Binds the pages registry: none without a section name; the file
    // named by `_fileName`, or the script's registry without one. False
    // (with a message) when the file cannot be read or the section is
    // missing, and (with a warning) when `_outputTextureName` leaves the
    // output's folder.
    bool configure(int section) override;
    // Checks, collects, packs, builds, rebinds and remaps under the node;
    // always STOP_TRAVERSAL.
    GRAPH_TRAVERSAL dispatch(zuSmartPointer<zuNode>& node) override;
    // Clears the lists and remembers the size limits of the run.
    bool preTraverse() override;
    // Gives the size limits back.
    bool postTraverse() override;

    // ---- virtual operations after zuOptTraverseGraph's, in slot order ----
    // Checks the graph under `node` and collects its textures and geometry;
    // false at the first refusal.
    virtual bool isMacroTexturePossible(zuNode* node, zuTextureAttr* texture);
    // Places every texture of the list on the grid; false when one does not fit.
    virtual bool findMacroTexture(zuVec2fList* positions, zuBitMask* transposed);
    // Footprint of the placement's extent at 24 bits per pixel; `area` gets W x H.
    virtual float fitness(zuVec2fList* positions, zuBitMask* transposed, unsigned int& area);
    virtual zuSmartPointer<zuTextureAttr> createMacroTexture(zuVec2fList* positions, zuBitMask* transposed);
    virtual void replaceTextureBind(zuNode* root, zuTextureBindAttr* bind, zuVec2fList* positions,
                                    zuBitMask* transposed);
    virtual bool isImageToBePaged(zuImage* image);

    // True when no two placed rectangles overlap.
    bool checkConfiguration(zuVec2fList* positions, zuBitMask* transposed);
    // Set-0 coordinates of the collected geometry into the macro image; true.
    bool remapTextureCoords(unsigned int width, unsigned int height, zuVec2fList* positions,
                            zuBitMask* transposed);
    // Width and height of the placement, each raised to a power of two.
    void getExtent(zuVec2fList* positions, zuBitMask* transposed, unsigned int& width, unsigned int& height);
    // Footprint of a w x h texture of `bits` bits per pixel.
    static unsigned int footprint(unsigned int w, unsigned int h, unsigned int bits);
    // The texture order: larger longer side, larger shorter side, names
    // descending, unnamed last.
    static int compareTextures(const zuTextureAttr* a, const zuTextureAttr* b);
    // Where the macro image is saved: `_outputTextureName` in the output's
    // folder ("" when it is not saved, or the name leaves that folder).
    std::string getOutputPath() const;

    zuImage* getImage(unsigned int i) const;
    unsigned int getImageCount() const { return unsigned(_textureList->getCount()); }
    Qel::Attrs::zuTextureList* getTextureList() const { return _textureList; }
    Qel::Attrs::zuTextureList* getExcludeList() const { return _excludeList; }
    Qel::Attrs::zuTextureList* getRepeatList() const { return _repeatList; }
    zuGeometryListList* getGeometryList() const { return _geometryList; }

    unsigned int getMaxHeight() const { return _maxHeight; }
    void setMaxHeight(unsigned int v) { _maxHeight = v; }
    unsigned int getMaxWidth() const { return _maxWidth; }
    void setMaxWidth(unsigned int v) { _maxWidth = v; }
    int getGeneratedTextureFormat() const { return _generatedTextureFormat; }
    void setGeneratedTextureFormat(int f) { _generatedTextureFormat = f; }
    const char* getOutputTextureName() const { return _outputTextureName.c_str(); }
    void setOutputTextureName(const char* n) { _outputTextureName = n ? n : ""; }
    bool getIgnoreInstantiation() const { return _ignoreInstantiation; }
    void setIgnoreInstantiation(bool on) { _ignoreInstantiation = on; }
    bool getUseRepeatMode() const { return _useRepeatMode; }
    void setUseRepeatMode(bool on) { _useRepeatMode = on; }
    void setFileName(const char* n) { _fileName = n ? n : ""; }
    void setSectionName(const char* n) { _sectionName = n ? n : ""; }

    ZU_FIELD_HANDLE(UnsignedInt, maxHeight);
    ZU_FIELD_HANDLE(UnsignedInt, maxWidth);
    ZU_FIELD_HANDLE(Enum, generatedTextureFormat);
    ZU_FIELD_HANDLE(String, outputTextureName);
    ZU_FIELD_HANDLE(Bool, ignoreInstantiation);
    ZU_FIELD_HANDLE(Bool, useRepeatMode);
    ZU_FIELD_HANDLE(ObjectRef, textureList);
    ZU_FIELD_HANDLE(ObjectRef, excludeList);
    ZU_FIELD_HANDLE(ObjectRef, repeatList);
    ZU_FIELD_HANDLE(ObjectRef, geometryList);
    ZU_FIELD_HANDLE(String, fileName);
    ZU_FIELD_HANDLE(String, sectionName);
    ZU_FIELD_HANDLE(Int, section);

protected:
    // Steps of the eligibility walk for one node: the attributes of an
    // attribute set (false on refusal; `texture` becomes the children's
    // texture), and the geometry collected under the current texture.
    bool scanAttrSet(Qel::Sg::zuAttrSet* set, zuTextureAttr*& texture);
    void collectGeometry(Qel::Sg::zuGeometry* geometry, zuTextureAttr* texture);
    // Inserts a texture in order (with its empty geometry list) unless listed.
    void addTexture(zuTextureAttr* texture);
    // Adds to a list unless there.
    static void addUnique(Qel::Attrs::zuTextureList* list, zuTextureAttr* texture);
    void releasePagesRegistry();
    bool interrupted() const;

    uint32_t _maxHeight;
    uint32_t _maxWidth;
    int32_t _generatedTextureFormat;
    zuStringRef _outputTextureName;
    bool _ignoreInstantiation;
    bool _useRepeatMode;
    zuSmartPointer<Qel::Attrs::zuTextureList> _textureList;
    zuSmartPointer<Qel::Attrs::zuTextureList> _excludeList;
    zuSmartPointer<Qel::Attrs::zuTextureList> _repeatList;
    zuSmartPointer<zuGeometryListList> _geometryList;
    zuStringRef _fileName;
    zuStringRef _sectionName;
    int32_t _section;
    // The pages registry (not a core object): owned when read from `_fileName`.
    zuRegistry* _pagesRegistry;
    bool _ownsPagesRegistry;
    // The limits at the start of the run.
    uint32_t _runMaxHeight;
    uint32_t _runMaxWidth;
};

} // namespace Qel::Opt
