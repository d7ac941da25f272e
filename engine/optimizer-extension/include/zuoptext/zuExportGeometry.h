// The geometry export pass: writes every selected geometry node into a ZUB
// file of its own through the optimizer interface's writeFile (named after
// the node, in `_subDirectory` under the folder the optimized file is
// written to) and records an external entry for it, so that the scene file
// refers to the geometry's file. The file names are names the reader of the
// scene follows (zuFileNameFromObjectName: "triangles:blinn3SG:4212" is
// written as "triangles_blinn3SG_4212.zub"), and two nodes of one run never
// share a file (the second "wheel" is "wheel_2.zub").
#pragma once

#include <zuoptext/zuExtensionBase.h>

#include <set>
#include <string>

namespace Qel::OptExtension {

class zuExportGeometry : public Qel::Opt::zuOptBase {
    ZU_DECLARE_CLASS(zuExportGeometry)
public:
    // Exports the geometry nodes under the root; false when one of them
    // could not be written (it stays in the scene).
    bool apply(zuSmartPointer<zuNode>& root) override;
    // False, with a warning, for a `_subDirectory` that leaves the output's
    // folder (absolute elsewhere, or climbing out with "..") or that the
    // reader of the scene would not follow ("\" or ":" in it).
    bool configure(int section) override;

    // Whether `_baseName` selects the node name: the name's leading run of
    // characters that occur in `_baseName` is as long as `_baseName`
    // (every name with an empty `_baseName`).
    bool isSelected(const char* nodeName) const;

    const char* getSubDirectory() const { return _subDirectory.c_str(); }
    void setSubDirectory(const char* d)
    {
        _subDirectory = d ? Qel::Core::zuStringRef(d) : Qel::Core::zuStringRef();
    }
    const char* getBaseName() const { return _baseName.c_str(); }
    void setBaseName(const char* n) { _baseName = n ? Qel::Core::zuStringRef(n) : Qel::Core::zuStringRef(); }

    ZU_FIELD_HANDLE(String, subDirectory);
    ZU_FIELD_HANDLE(String, baseName);

protected:
    // Step of apply: writes one geometry; false when it could not be
    // written. `written` holds the references the run gave out.
    bool exportNode(zuNode* node, std::set<std::string>& written);
    // The reference, in `folder`, of the file of a node of that name: the
    // first of name.zub, name_2.zub, ... not yet taken (then taken).
    static std::string fileReference(const std::string& folder, const char* nodeName,
                                     std::set<std::string>& taken);

    Qel::Core::zuStringRef _subDirectory;
    Qel::Core::zuStringRef _baseName;
};

} // namespace Qel::OptExtension
