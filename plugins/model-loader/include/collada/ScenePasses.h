#pragma once
// The passes that finish an import: SceneExport gives the "scene" group the
// transform from the document's up axis and unit to the engine's frame (Z
// up, metres); SceneWrite, after the walk, validates the builders into a
// scene graph, keeps only the "scene" branch, optimizes it with the target
// script of the settings folder, and writes files only when an output file
// name is given.
#include <QString>
#include <zucore/zuMath.h>

#include "collada/ExportPass.h"

namespace collada {

enum UpAxis { kXUp = 0, kYUp = 1, kZUp = 2 };

class SceneExport : public ExportPass {
public:
    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    bool accepts(daeElement* element) override;
    BuilderRef build(daeElement* scene) override;
    bool visitsChildren() override { return true; }
    bool runsSubPasses() override { return true; }

    // The document's up axis (Y up without one) and unit (1 when absent,
    // zero or negative).
    static int upAxis(daeElement* documentRoot);
    static float unitScale(daeElement* documentRoot);
    static Qel::Math::zuMatrix44f sceneMatrix(int upAxis, float unit);
};

class SceneWrite : public ExportPass {
public:
    bool attach(ColladaImporter& importer) override;
    bool isNamed(const char* name) const override;
    BuilderRef afterWalk() override;

    const QString& unoptimizedFileName() const { return unoptimizedName; }

private:
    bool optimize = false;
    bool saveUnoptimized = false;
    QString outputName;
    QString unoptimizedName;
};

// "<folder>/<base>_unoptimized.<ext>" for an output file name.
QString unoptimizedFileName(const QString& outputFileName);

} // namespace collada
