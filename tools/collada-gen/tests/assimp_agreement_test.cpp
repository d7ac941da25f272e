// Every fixture document, hand-written or made by collada-gen, is imported
// by our COLLADA import and read by assimp ("assimp info"): both count the
// same triangles.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <zucore/zuReference.h>
#include <gtest/gtest.h>
#include <set>
#include <zucore/zuGeometryAttrs.h>

#include "collada/ColladaDom.h"
#include "collada/ColladaImporter.h"
#include "collada/ImportNotices.h"
#include "nuvra/system.h"

namespace {

// Receives what the import reports: progress is dropped, while failure messages are kept, so that
// the test can require that there were none.
struct QuietNotices : collada::ImportNotices {
    std::vector<std::string> failures;
    void progress(int, int) override {}
    void failure(int, const QString& m) override { failures.push_back(m.toStdString()); }
    // Textures are read from the local files, as the loader reads them.
    bool fetch(Qel::Core::zuLoadContext*, QByteArray& bytes,
               const Qel::Core::zuReferenceTarget& target) override
    {
        QFile file(QString::fromStdString(target.path));
        if (!file.open(QIODevice::ReadOnly)) return false;
        bytes = file.readAll();
        return true;
    }
};

// Triangles of the distinct geometries of the imported model (-1: no model).
long long importedTriangles(const QString& path, std::vector<std::string>& failures)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // load gets a bare pointer without a length, so the text has to end in a zero byte.
    const QByteArray bytes = f.readAll() + '\0';
    // Declared before the dom and the importer, which are given its address and so must be
    // destroyed first.
    QuietNotices notices;
    collada::ColladaDom dom(&notices, Qel::Core::zuOutsideLoads);
    daeElement* root = dom.load(path.toStdString(), bytes.constData());
    collada::ColladaImporter importer(Qel::Core::zuOutsideLoads, &notices);
    // A document that does not load or import, or has no scene, gives -1 and leaves failures as it
    // was; the test still fails, since it asks for more than 0.
    if (!root || !importer.run(root, dom.database()) || !importer.sceneInfo()) return -1;
    // A geometry reached through several parents must count once, because assimp's figure is that
    // of the distinct meshes. For the document of 8 triangles used 27 times the result has to be
    // 8, not 216.
    std::set<Qel::Sg::zuGeometry*> seen;
    long long triangles = 0;
    // A stack of nodes still to visit replaces recursion. Only geometries are remembered in seen,
    // so a group with several parents is walked again from each.
    std::vector<Qel::Sg::zuNode*> pending{importer.sceneInfo()->getSceneGraph()};
    while (!pending.empty()) {
        Qel::Sg::zuNode* n = pending.back();
        pending.pop_back();
        if (auto* g = Qel::Sg::zuGeometry::dynamicCast(n); g && seen.insert(g).second)
            for (int i = 0; i < g->getGeometryAttrCount(); ++i)
                if (auto* a = Qel::Attrs::zuGeometryAttr::dynamicCast(g->getGeometryAttr(i)))
                    triangles += a->getTriangleCount();
        if (auto* group = Qel::Sg::zuGroup::dynamicCast(n))
            for (int i = 0; i < group->getChildCount(); ++i) pending.push_back(group->getChild(i));
    }
    failures = notices.failures;
    return triangles;
}

// The "Faces:" figure of `assimp info` (-1 when it cannot be read).
long long assimpFaces(const QString& path)
{
    QProcess assimp;
    // The bare name is looked up on the system's search path. If assimp cannot start,
    // waitForFinished returns false, as it does after 60 seconds, and the result is -1.
    assimp.start(QStringLiteral("assimp"), {QStringLiteral("info"), path});
    if (!assimp.waitForFinished(60000)) {
        // A QProcess should not be destroyed while its program runs, so the killed one is waited
        // for.
        assimp.kill();
        assimp.waitForFinished();
        return -1;
    }
    const QString out = QString::fromUtf8(assimp.readAllStandardOutput());
    // Takes the first number that follows "Faces:" and blanks. The exit code is not consulted;
    // output without that line gives -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Faces:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Looks for the element in the raw bytes, without parsing XML. A file that cannot be read counts
// as not skinned and stays in the list, where the import gives -1.
bool isSkinned(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("<instance_controller");
}

// The textures a generated document names ("texture<k>.png" beside it):
// one pixel each, so the import reads them and has nothing to report.
void writeTextures(const QDir& dir, int count)
{
    static const unsigned char kOnePixelPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
        0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
        0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    for (int k = 0; k < count; ++k) {
        QFile png(dir.filePath(QStringLiteral("texture%1.png").arg(k)));
        // A fatal assertion leaves only this function, which has to return void for it; the caller
        // wraps the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(reinterpret_cast<const char*>(kOnePixelPng), sizeof kOnePixelPng);
    }
}

bool generate(const QString& path, const QStringList& options)
{
    QProcess gen;
    gen.start(QStringLiteral(COLLADA_GEN), options + QStringList{QStringLiteral("-o"), path});
    // exitCode means something only after a normal exit, hence the order of the tests; a crash, a
    // timeout or a failed start gives false.
    return gen.waitForFinished(60000) && gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0;
}

TEST(AssimpAgreement, EveryFixtureHasTheSameTriangleCountInBothReaders)
{
    nuvra::System::setInstallDirectory(QStringLiteral(MODEL_LOADER_SOURCE_DIR));
    // Generated documents and textures share this directory, so the relative texture names
    // resolve. It is removed with its contents when the test ends.
    QTemporaryDir dir;
    QStringList files;
    for (const QString& name :
         QDir(QStringLiteral(MODEL_FIXTURES)).entryList({QStringLiteral("*.dae")}, QDir::Files)) {
        const QString path = QStringLiteral(MODEL_FIXTURES "/") + name;
        // Skinned meshes are not converted, so assimp counts faces the import
        // leaves out; those documents are checked by the viewer-host runs.
        if (!isSkinned(path)) files << path;
    }
    const QList<QStringList> generated = {
        {"--triangles", "1"},
        {"--triangles", "7", "--normals", "--uv"},
        {"--triangles", "1000", "--normals", "--uv", "--materials", "3", "--up", "Y_UP"},
        {"--triangles", "333", "--uv", "--materials", "2", "--images", "--unit", "0.01"},
        {"--triangles", "200", "--normals", "--shared", "--up", "X_UP"},
        {"--triangles", "2", "--nodes", "50"},
        {"--triangles", "8", "--materials", "2", "--nodes", "3", "--levels", "3"},
    };
    for (int i = 0; i < generated.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("generated%1.dae").arg(i));
        ASSERT_TRUE(generate(path, generated[i])) << generated[i].join(' ').toStdString();
        files << path;
    }
    // The one document with --images has 2 materials and names texture0.png and texture1.png; the
    // count here must cover the highest --materials used with --images.
    ASSERT_NO_FATAL_FAILURE(writeTextures(QDir(dir.path()), 3));
    // Seven files are generated above, so this asks for at least two fixtures on disk and catches
    // a directory that is wrong or empty.
    ASSERT_GE(files.size(), 9);
    for (const QString& file : files) {
        std::vector<std::string> failures;
        const long long ours = importedTriangles(file, failures);
        const long long theirs = assimpFaces(file);
        // Both readers give -1 when they fail, which would pass as agreement in the next check;
        // this one rules it out.
        EXPECT_GT(ours, 0) << file.toStdString();
        EXPECT_EQ(ours, theirs) << file.toStdString();
        EXPECT_TRUE(failures.empty()) << file.toStdString() << ": " << (failures.empty() ? "" : failures[0]);
    }
}

// A command line it does not take: exit 2, and the line before the usage
// names the option or value that is wrong.
TEST(ColladaGen, RefusesBadArgumentsByName)
{
    // says is a piece that must occur in the error output, not the whole of it; where it ends in a
    // line break, the message must end there too.
    struct Case {
        const char* name;
        QStringList options; // "-o FILE" follows unless the case leaves it out
        bool withOutput;
        const char* says;
    } cases[] = {
        {"no triangles",
         {"--triangles", "0"},
         true,
         "collada-gen: --triangles: '0' is not a whole number from 1 to 100000000\n"},
        {"negative triangles", {"--triangles", "-5"}, true, "--triangles: '-5' is not a whole number"},
        {"not a number", {"--triangles", "5x"}, true, "--triangles: '5x' is not a whole number"},
        {"unknown up axis",
         {"--triangles", "4", "--up", "W_UP"},
         true,
         "--up: 'W_UP' is not X_UP, Y_UP or Z_UP"},
        {"unknown option", {"--bogus"}, true, "collada-gen: unknown option --bogus\n"},
        {"levels without nodes",
         {"--triangles", "2", "--levels", "2"},
         true,
         "--levels works only with --nodes"},
        {"shared nodes",
         {"--triangles", "2", "--nodes", "4", "--shared"},
         true,
         "--shared and --nodes do not go together"},
        {"too many levels",
         {"--triangles", "2", "--nodes", "4", "--levels", "9"},
         true,
         "--levels: '9' is not a whole number from 1 to 8"},
        {"negative nodes",
         {"--triangles", "2", "--nodes", "-1"},
         true,
         "--nodes: '-1' is not a whole number"},
        {"no unit",
         {"--triangles", "2", "--unit", "0"},
         true,
         "--unit: '0' is not a number of metres above 0"},
        {"value missing", {"--triangles"}, false, "collada-gen: --triangles needs a value\n"},
        {"no output", {"--triangles", "2"}, false, "collada-gen: -o FILE is missing"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess gen;
        // The "value missing" case goes without -o because --triangles would take -o as its value,
        // and the message would be that '-o' is not a whole number.
        gen.start(QStringLiteral(COLLADA_GEN),
                  c.options + (c.withOutput ? QStringList{"-o", dir.filePath("a.dae")} : QStringList{}));
        ASSERT_TRUE(gen.waitForFinished(60000));
        EXPECT_EQ(gen.exitCode(), 2);
        const std::string err = gen.readAllStandardError().toStdString();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("usage: collada-gen"), std::string::npos) << err;
    }
}

} // namespace
