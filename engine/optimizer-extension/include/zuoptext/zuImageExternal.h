// The image externalization pass: saves every image of the scene as a PNG
// file in `_imageSubDirectory` and, with `_forcePngUsage`, records an
// external image entry for it in the file being optimized, so that the
// written ZUB file refers to the PNG file instead of holding the pixels.
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <string>
#include <vector>

namespace Qel::Gfx {
class zuImage;
}

namespace Qel::OptExtension {

class zuImageExternal : public Qel::Opt::zuOptVisitObject {
    ZU_DECLARE_CLASS(zuImageExternal)
public:
    // The file name of an image without a usable name (".png" is appended).
    static const char* const DefaultImageName;

    // False, with a warning naming the key, when `_imageSubDirectory` is
    // missing, leaves the output's folder or is not an existing folder.
    bool configure(int section) override;
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;
    // Notes the image entries the file holds before the run.
    void preVisit() override;
    // The runs of the visiting base, with the PNG files of the images they
    // meet encoded ahead on worker threads (from the first image met on);
    // names, files, entries and messages come one image after the other as
    // without them.
    bool apply(zuSmartPointer<Qel::Sg::zuNode>& root) override;
    bool applyInfo(Qel::Core::zuInfo* info) override;
    bool applyToInfos() override;

    // Saves one image (with its encoding made ahead when there is one) and
    // records its entry; false when it was not saved.
    bool handleImage(Qel::Gfx::zuImage* image);

    // The PNG file name of an image name: its file-name part without its
    // extension (DefaultImageName when nothing usable is left), then ".png".
    static std::string pngFileName(const char* imageName);
    // Claims the first of name, name0001, name0002, ... (the number before
    // the extension, as the interface's makeNameUnique numbers them) in
    // `folder` that can be created exclusively: a name that exists, or that
    // another writer takes meanwhile, moves on to the next number. False
    // when no name could be created.
    static bool claimUniqueFileName(const std::string& folder, std::string& name);

    // The folder the PNG files go to: `_imageSubDirectory` in the output's
    // folder; "" when it leaves that folder.
    std::string imageFolder() const;
    // The folder as the entry names it for the reader of the written file,
    // which looks beside that file: `_imageSubDirectory` relative to the
    // output's folder.
    std::string entryFolder() const;

    bool getForcePngUsage() const { return _forcePngUsage; }
    void setForcePngUsage(bool on) { _forcePngUsage = on; }
    bool getForceInternalImage() const { return _forceInternalImage; }
    void setForceInternalImage(bool on) { _forceInternalImage = on; }
    const char* getImageSubDirectory() const { return _imageSubDirectory.c_str(); }
    void setImageSubDirectory(const char* d)
    {
        _imageSubDirectory = d ? Qel::Core::zuStringRef(d) : Qel::Core::zuStringRef();
    }

    ZU_FIELD_HANDLE(Bool, forcePngUsage);
    ZU_FIELD_HANDLE(String, imageSubDirectory);
    ZU_FIELD_HANDLE(Bool, forceInternalImage);
    ZU_FIELD_HANDLE(ObjectRef, earlierImageEntries);

protected:
    // With `_forceInternalImage`, the first successful save removes the
    // image entries noted by preVisit (entries made by this run stay).
    void removeEarlierImageEntries();

    bool _forcePngUsage;
    Qel::Core::zuStringRef _imageSubDirectory;
    bool _forceInternalImage;
    zuSmartPointer<Qel::Core::zuObjectList> _earlierImageEntries; // created, run time
    struct RunAhead;
    RunAhead* _runAhead; // during a run only

private:
    // `run` (a run of the base) with encodings made ahead for the images
    // reachable from `roots`; a run within a run adds none.
    template <class Run> bool withEncodingsAhead(const std::vector<zuObject*>& roots, Run run);
};

} // namespace Qel::OptExtension
