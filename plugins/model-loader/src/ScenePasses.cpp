/*
 * Converts the document's scene element to a group in the engine's orientation and scale, then
 * finishes and writes the whole graph. SceneExport registers as an element pass and puts the axis
 * and unit correction on the group as a key frame at time 0. SceneWrite does its work in
 * afterWalk: it sets names and options, builds the graph, keeps only the scene branch, and
 * optimizes and writes as the options ask. Both get the importer from attach, which has to come
 * first.
 */
#include "collada/ScenePasses.h"

#include <zucore/zuLoadContext.h>

#include <dom/domAsset.h>
#include <zuexp/zuImpSceneGraphBuilder.h>
#include <zusg/zuSg.h>

#include "DomAccess.h"
#include "collada/ColladaImporter.h"
#include "collada/HierarchyPasses.h"
#include "collada/ImporterSettings.h"
#include "nuvra/file.h"

namespace collada {

using Qel::Exp::zuImpSceneGraphBuilder;
using Qel::Math::zuMatrix44f;

// ---- scene ----------------------------------------------------------------------------------

bool SceneExport::attach(ColladaImporter& importer)
{
    driver = &importer;
    importer.addPass(ColladaImporter::PassList::Element, this);
    return true;
}
bool SceneExport::isNamed(const char* name) const { return name && std::strcmp(name, "SceneExport") == 0; }
bool SceneExport::accepts(daeElement* element) { return isType(element, "scene"); }

int SceneExport::upAxis(daeElement* documentRoot)
{
    auto* axis = daeSafeCast<ColladaDOM141::domAsset::domUp_axis>(
        firstChild(firstChild(documentRoot, "asset"), "up_axis"));
    // No up_axis element means Y up, which is also the COLLADA default.
    if (!axis) return kYUp;
    switch (axis->getValue()) {
    case ColladaDOM141::UPAXISTYPE_X_UP: return kXUp;
    case ColladaDOM141::UPAXISTYPE_Z_UP: return kZUp;
    default: return kYUp;
    }
}

float SceneExport::unitScale(daeElement* documentRoot)
{
    auto* unit =
        daeSafeCast<ColladaDOM141::domAsset::domUnit>(firstChild(firstChild(documentRoot, "asset"), "unit"));
    if (!unit) return 1.f;
    const float meter = float(unit->getMeter());
    // A meter of zero, below zero or not a number would collapse, mirror or spoil the scene, so it
    // counts as 1.
    return meter > 0.f ? meter : 1.f;
}

zuMatrix44f SceneExport::sceneMatrix(int axis, float unit)
{
    // Turns X-up and Y-up scenes to the Z-up that SceneWrite declares on the root; a Z-up scene is
    // only scaled. With a unit of 0.01, a length of 100 comes out as 1 metre.
    zuMatrix44f m = zuMatrix44f::identity();
    zuMatrix44f r;
    if (axis == kXUp) {
        r.makeRotation(0.f, 90.f, 0.f);
        m.postMultiply(r);
    } else if (axis == kYUp) {
        zuMatrix44f aboutX, aboutZ;
        aboutX.makeRotation(90.f, 0.f, 0.f);
        aboutZ.makeRotation(0.f, 0.f, 180.f);
        // The two rotations do not commute, so the order of this product decides which way the
        // model ends up.
        aboutX.postMultiply(aboutZ);
        m.postMultiply(aboutX);
    }
    m.preScale(unit, unit, unit);
    return m;
}

ExportPass::BuilderRef SceneExport::build(daeElement* scene)
{
    auto group = GroupExport::registeredGroup(driver, root, scene);
    daeElement* documentRoot = driver ? driver->documentRoot() : nullptr;
    // The key has to be in place before validateTransform. A group without a transform builder is
    // left uncorrected.
    if (Qel::Exp::zuImpTransformBuilder* transform = group->getTransformBuilder())
        transform->addKeyFrame(0.f, sceneMatrix(upAxis(documentRoot), unitScale(documentRoot)));
    group->validateTransform();
    return group;
}

// ---- write ----------------------------------------------------------------------------------

QString unoptimizedFileName(const QString& output)
{
    // The folder is split off first, so a dot in it is not mistaken for the start of the
    // extension: v1.2/car.zub becomes v1.2/car_unoptimized.zub.
    const int slash = output.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : output.left(slash + 1);
    const QString file = output.mid(slash + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? file : file.left(dot);
    const QString ext = dot < 0 ? QString() : file.mid(dot + 1);
    return nuvra::file::cleanupPathname(folder + base + QStringLiteral("_unoptimized.") + ext);
}

// The file structure appends ".zub" to a master name: a name that has it
// already is given without it.
static QByteArray masterName(const QString& fileName)
{
    const QString suffix = QStringLiteral(".zub");
    // The suffix is matched in either case, so car.ZUB and car.zub both become car.
    return (fileName.endsWith(suffix, Qt::CaseInsensitive) ? fileName.chopped(suffix.size()) : fileName)
        .toUtf8();
}

bool SceneWrite::attach(ColladaImporter& importer)
{
    driver = &importer;
    importer.addPass(ColladaImporter::PassList::Write, this);
    return true;
}
bool SceneWrite::isNamed(const char* name) const { return name && std::strcmp(name, "SceneWrite") == 0; }

ExportPass::BuilderRef SceneWrite::afterWalk()
{
    if (!root || !driver) return {};
    root->setName(driver->documentName().constData());
    root->setUpVector(Qel::Math::zuVec3f(0.f, 0.f, 1.f));
    root->setPluginPath((settingsFolder() + QLatin1Char('/')).toUtf8().constData());

    // Output layout.
    outputName = driver->outputFileName();
    Qel::Exp::zuImpFileStructure* files = root->getFileStructure();
    optimize = uiOptionBool(kOptimizer);
    saveUnoptimized = uiOptionBool(kSaveUnoptimizedReference);
    unoptimizedName.clear();
    // Nothing is written without an output file name, the reference copy
    // included.
    if (optimize && saveUnoptimized && !outputName.isEmpty())
        unoptimizedName = collada::unoptimizedFileName(outputName);
    if (files) {
        files->setMasterFileName(masterName(outputName).constData());
        files->setForceFullZUB(false);
        files->setExtractTga(uiOptionBool(kExternalizeTga));
        files->setExtractPng(uiOptionBool(kExternalizePng));
        // A full save overrides the separate options: only the master is written, with no object
        // files and an empty object path.
        if (!uiOptionBool(kSaveFullZub)) {
            files->setWriteMaster(uiOptionBool(kSaveMaster));
            files->setWriteObject(uiOptionBool(kSaveObjects));
            files->setExtractObject(uiOptionBool(kExtractObject));
            files->setObjectPath(uiOptionText(kObjectPath).toUtf8().constData());
        } else {
            files->setWriteMaster(true);
            files->setWriteObject(false);
            files->setExtractObject(false);
            files->setObjectPath("");
        }
    }

    // Optimization target.
    if (optimize) {
        // The first option that is on wins, in this order: with both kOptimizerPsx2 and
        // kOptimizerPc on, Psx2 is taken. With none on, no target is set.
        if (uiOptionBool(kOptimizerPsx2))
            root->setOptimizationTarget(zuImpSceneGraphBuilder::Psx2);
        else if (uiOptionBool(kOptimizerXBox))
            root->setOptimizationTarget(zuImpSceneGraphBuilder::Xbox);
        else if (uiOptionBool(kOptimizerGamecube))
            root->setOptimizationTarget(zuImpSceneGraphBuilder::Gamecube);
        else if (uiOptionBool(kOptimizerPc))
            root->setOptimizationTarget(zuImpSceneGraphBuilder::Pc);
        else if (uiOptionBool(kOptimizerCustom))
            root->setOptimizationCustomFile(uiOptionText(kOptimizationFile).toUtf8().constData());
    }

    // The scene is built and optimized for the load, and stops with it.
    Qel::Core::zuLoadContext* load = driver->loadContext();
    root->validate(load);
    // A stopped load leaves here, before any file is written.
    if (load && load->stopped()) return {};

    // Keep only the scene's branch.
    if (Qel::Sg::zuSceneInfo* info = root->getSceneInfo()) {
        if (auto* graph = Qel::Sg::zuGroup::dynamicCast(info->getSceneGraph())) {
            // Counting down keeps the remaining indices right as children are removed: of a,
            // scene, b, index 2 goes, 1 stays and 0 goes.
            for (int i = graph->getChildCount() - 1; i >= 0; --i) {
                Qel::Sg::zuNode* child = graph->getChild(i);
                if (!child || std::strcmp(child->getName(), "scene") != 0) graph->removeChild(i);
            }
        }
    }

    if (optimize) {
        // The reference copy has to be written before optimize changes the graph. The output's
        // master name is then put back for the final writeToDisk, which is given no name.
        if (saveUnoptimized && !unoptimizedName.isEmpty()) {
            root->writeToDisk(masterName(unoptimizedName).constData());
            if (files) files->setMasterFileName(masterName(outputName).constData());
        }
        root->optimize(load);
    }
    if (!outputName.isEmpty()) root->writeToDisk();
    return {};
}

} // namespace collada
