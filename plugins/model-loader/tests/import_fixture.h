// Helpers of the COLLADA import tests: documents parsed through the
// loader's plug-in into a DAE of their own, recorded import notices and
// engine reports, and reads of the built scene graph.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <dae.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zucore/zuReference.h>
#include <zusg/zuSg.h>
#include <zutest/nodes.h>

#include "collada/ColladaDom.h"
#include "collada/ColladaImporter.h"
#include "collada/ExpatIOPlugin.h"
#include "collada/ImportNotices.h"
#include "collada/XMLResolver.h"

namespace importtest {

struct RecordedNotices : collada::ImportNotices {
    struct Failure {
        int code;
        std::string message;
    };
    std::vector<std::pair<int, int>> progressed; // phase, percent
    std::vector<Failure> failures;
    bool abortNow = false;
    // Aborts from the `abortAtCheck`-th time the importer asks (0: never).
    int abortAtCheck = 0;
    mutable int checks = 0;
    void progress(int phase, int percent) override { progressed.emplace_back(phase, percent); }
    void failure(int code, const QString& message) override
    {
        failures.push_back({code, message.toStdString()});
    }
    bool aborted() const override { return abortNow || (abortAtCheck > 0 && ++checks >= abortAtCheck); }
    // The pages of `web` by URL, else local files, as the loader's fetch
    // reads them; each location asked for is noted in `fetched`.
    bool fetch(Qel::Core::zuLoadContext*, QByteArray& bytes,
               const Qel::Core::zuReferenceTarget& target) override;
    std::map<std::string, std::string> web;
    std::vector<std::string> fetched;
    // Failures whose message holds the text.
    int count(const std::string& part) const;
    std::vector<int> percents(int phase) const;
};

// One document: the plug-in, its DAE and resolver, and the notices.
class Document {
public:
    // Parses the text as the document named `path`; its root or null.
    daeElement* parse(const std::string& text, const std::string& path = "/models/test.dae");
    daeDatabase* database() { return dom.database(); }
    RecordedNotices notices;
    collada::ColladaDom dom{&notices, Qel::Core::zuOutsideLoads};
    collada::ExpatIOPlugin& plugin = dom.plugin();
    daeElement* root = nullptr;
    daeInt result = 0;
};

// A document parsed and imported; the importer stays for inspection.
struct Imported {
    Document document;
    std::unique_ptr<collada::ColladaImporter> importer;
    bool ran = false;
    Qel::Sg::zuNode* graph() const;
};
std::unique_ptr<Imported> importText(const std::string& text, int flags = 0, bool parseOnly = false);

// The text `times` times over.
std::string repeated(const std::string& text, int times);
// A COLLADA document around the body (library and scene elements).
std::string colladaText(const std::string& body, const std::string& asset = "");
// A geometry element with a cube of 12 triangles (positions, normals, one UV set).
std::string cubeGeometry(const std::string& id = "cube");
// The cube of cubeGeometry whose triangles take the material symbol "m".
std::string cubeWithSymbol(const std::string& id = "cube");
// An effect of the common profile around the shading technique.
std::string effect(const std::string& id, const std::string& technique, const std::string& before = "",
                   const std::string& params = "", const std::string& extras = "");
std::string material(const std::string& id, const std::string& effectId);
// An instance of the geometry binding the symbol "m" to the target
// material (none for an empty target).
std::string instance(const std::string& geometry, const std::string& target, const std::string& inputs = "");
// A visual scene with one node instancing the geometry, and the scene.
std::string sceneWith(const std::string& nodes);

// Every geometry node below the node, and the triangles of them.
using zutest::geometriesBelow;
int trianglesBelow(Qel::Sg::zuNode* node);
// The names of the group's children.
std::vector<std::string> childNames(Qel::Sg::zuNode* node);
std::string fixturePath(const std::string& name);

// Settings of the import put back to their defaults around a test.
class DefaultSettings {
public:
    DefaultSettings();
    ~DefaultSettings();
};

// The importer's global settings read from a file of the given lines (of
// its section) while the object lives; the plug-in's own file afterwards.
class GlobalSettingsFile {
public:
    explicit GlobalSettingsFile(const std::string& lines);
    ~GlobalSettingsFile();

private:
    QTemporaryDir folder;
};

// A COLLADA document of one mesh with `count` triangles, each bound to a
// material of its own whose diffuse colour is the texture "t<i>.png".
std::string documentWithTextures(int count);
// The bytes of a PNG file of side x side RGBA pixels of one colour.
QByteArray flatPng(int side, int shade);

} // namespace importtest
