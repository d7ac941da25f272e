// Generated models of many nodes: a flat scene of nodes, each with one
// instance of a shared geometry, loads however many nodes it has; library
// nodes that instance each other many times over are refused before
// anything is built from them.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <zusg/zuSg.h>

#include "collada/ColladaDom.h"
#include "collada/ColladaImporter.h"
#include "collada/ImportNotices.h"
#include "collada/ImporterSettings.h"
#include "nuvra/system.h"

namespace {

struct NodeModelNotices : collada::ImportNotices {
    std::vector<std::string> failures;
    void progress(int, int) override {}
    void failure(int, const QString& m) override { failures.push_back(m.toStdString()); }
};

// A document made by collada-gen and imported with the plug-in's settings.
struct GeneratedImport {
    NodeModelNotices notices;
    std::unique_ptr<collada::ColladaDom> dom;
    std::unique_ptr<collada::ColladaImporter> importer;

    bool run(const QStringList& options)
    {
        nuvra::System::setInstallDirectory(QStringLiteral(MODEL_LOADER_SOURCE_DIR));
        collada::ensureImporterSettingsLoaded();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.dae"));
        QProcess gen;
        gen.start(QStringLiteral(COLLADA_GEN), options + QStringList{QStringLiteral("-o"), path});
        if (!gen.waitForFinished(60000) || gen.exitCode() != 0) return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll() + '\0';
        dom = std::make_unique<collada::ColladaDom>(&notices, Qel::Core::zuOutsideLoads);
        daeElement* root = dom->load(path.toStdString(), bytes.constData());
        importer = std::make_unique<collada::ColladaImporter>(Qel::Core::zuOutsideLoads, &notices);
        return root && importer->run(root, dom->database());
    }
};

// How many times the scene reaches a geometry node (each place it is used).
long long geometriesAsWalked(Qel::Sg::zuNode* root)
{
    long long n = 0;
    std::vector<Qel::Sg::zuNode*> pending{root};
    while (!pending.empty()) {
        Qel::Sg::zuNode* node = pending.back();
        pending.pop_back();
        if (Qel::Sg::zuGeometry::dynamicCast(node)) ++n;
        if (auto* group = Qel::Sg::zuGroup::dynamicCast(node))
            for (int i = 0; i < group->getChildCount(); ++i) pending.push_back(group->getChild(i));
    }
    return n;
}

TEST(NodeModels, FlatSceneOfTenThousandNodesLoads)
{
    GeneratedImport model;
    ASSERT_TRUE(model.run({"--triangles", "2", "--nodes", "10000"}));
    EXPECT_FALSE(model.importer->refused());
    EXPECT_TRUE(model.notices.failures.empty()) << model.notices.failures.front();
    ASSERT_NE(model.importer->sceneInfo(), nullptr);
    EXPECT_EQ(geometriesAsWalked(model.importer->sceneInfo()->getSceneGraph()), 10000);
}

TEST(NodeModels, LibraryNodesUsedAThousandTimesOverAreRefusedBeforeBuilding)
{
    GeneratedImport model;
    // A thousand scene nodes, each using a library node of a thousand nodes:
    // a million instances of the geometry from a document of two thousand.
    ASSERT_TRUE(model.run({"--triangles", "2", "--nodes", "1000", "--levels", "2"}));
    EXPECT_TRUE(model.importer->refused());
    EXPECT_EQ(model.importer->sceneInfo(), nullptr);
    EXPECT_EQ(model.importer->processedElements(), 0);
    ASSERT_EQ(model.notices.failures.size(), 1u);
    EXPECT_NE(model.notices.failures[0].find("maxSceneNodes"), std::string::npos)
        << model.notices.failures[0];
}

} // namespace
