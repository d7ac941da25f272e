// The image-editor pass: hands every image of a scene to an outside image
// editor, which plays a named action on it, and takes the result back.
//
// The editor is the program named by the engine settings (section
// "Optimizer", key "imageEditor"); it is run with the argument vector
// (program, PNG file, action name), never through a shell, and must end
// within "imageEditorTimeout" seconds (default 120) with exit status 0.
// Each image goes through a PNG file in a private temporary folder of the
// run; the files and the folder are removed after the run.
#pragma once

#include <zuopt/zuOptPassBases.h>

#include <zucore/zuImage.h>

#include <string>

namespace Qel::Opt {

class zuPhotoshopScript : public zuOptVisitObject {
    ZU_DECLARE_CLASS(zuPhotoshopScript)
public:
    static constexpr const char* kEditorKey = "imageEditor";
    static constexpr const char* kTimeoutKey = "imageEditorTimeout";
    static constexpr double kDefaultTimeoutSeconds = 120.0;
    static constexpr const char* kUnnamedImage = "zuPhotoshopScriptImage";

    void userConstruct() override;
    void userDestruct() override;
    using zuOptVisitObject::canOptimize;
    bool canOptimize(zuNode*) override { return true; }
    // Stores the section; true when an editor is configured and can be run.
    bool configure(int section) override;
    void visitor(zuObject* object) override;
    zuMetaObject* getVisitedObjectMeta() override;
    // Removes the temporary files of the run.
    void postVisit() override;

    // One exchange with the editor: it plays `action` on the PNG file at
    // `path`. With both null, only whether the editor can be run.
    bool usePhotoshop(const char* path, const char* action);

    const char* getScriptName() const { return _scriptName.c_str(); }
    void setScriptName(const char* n) { _scriptName = n ? n : ""; }
    bool getVisible() const { return _visible; }
    void setVisible(bool on) { _visible = on; }
    bool getAllImages() const { return _allImages; }
    void setAllImages(bool on) { _allImages = on; }
    int getSectionHandle() const { return _sectionHandle; }
    void setSectionHandle(int s) { _sectionHandle = s; }
    // The private folder of the run ("" while there is none).
    const char* getTemporaryFolder() const { return _temporaryFolder.c_str(); }

    ZU_FIELD_HANDLE(String, scriptName);
    ZU_FIELD_HANDLE(Bool, visible);
    ZU_FIELD_HANDLE(Bool, allImages);
    ZU_FIELD_HANDLE(Int, sectionHandle);

protected:
    // A new file name in the private folder for the image name (made
    // unique, created empty and exclusively); "" on failure.
    std::string makeTemporaryFile(const std::string& imageName);
    void removeTemporaryFolder();

    zuStringRef _scriptName;
    bool _visible;
    bool _allImages;
    int32_t _sectionHandle;
    zuStringRef _temporaryFolder;
};

} // namespace Qel::Opt
