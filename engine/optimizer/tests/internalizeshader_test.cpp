// The internalize-shaders pass: interpreted shaders made from description
// files get a persistent file cache holding every file they need, so that a
// written scene configures them again where the shader folder is missing;
// shaders without data or with another kind of factory are passed over.
#include "opt_fixture.h"

#include <zuopt/zuInternalizeShader.h>

#include <zucore/ZezCore.h>
#include <zucore/zuFiles.h>
#include <zusg/zuIniShaderFactory.h>

#include <fstream>

namespace optest {
namespace {

using Qel::Core::ZezCore;
using Qel::Sg::zuIniShaderFactory;
using Qel::Sg::zuInterpretedShader;
using Qel::Sg::zuShaderFactory;
using Qel::Sg::zuShaderInfo;

const char* const kDescription = "[Interface]\nsection = Plain\n\n"
                                 "[Plain]\nattrs = tint\ntint.type = vec4\n\n"
                                 "[configuration]\nimplementation = Impl\n\n"
                                 "[Impl]\npasses = only\n\n"
                                 "[only]\nattrs = colour\n\n"
                                 "[colour]\ntype = zuMaterialAttr\n\n"
                                 "[notes]\n_text.file = notes.txt\n";

struct Internalize : ::testing::Test {
    zuSmartPointer<zuDefaultManager> manager;
    zuSmartPointer<zuInternalizeShader> pass;
    TempFolder folder;
    std::string previousFolder;

    void SetUp() override
    {
        manager = newManager();
        zuSmartPointer<zuOptBase> created = manager->getOptInterface()->createOptBase("zuInternalizeShader");
        pass = zuInternalizeShader::dynamicCast(created.get());
        ASSERT_TRUE(pass);
        std::ofstream(folder.file("plain.asd")) << kDescription;
        std::ofstream(folder.file("notes.txt")) << "kept inside the scene\n";
        zuRegistry* r = ZezCore::getGlobalRegistry();
        r->getValue(r->findSection("Shaders", true), "shaderFilePath", previousFolder);
        useFolder(folder.path().string());
    }
    void TearDown() override { useFolder(previousFolder); }
    static void useFolder(const std::string& path)
    {
        zuRegistry* r = ZezCore::getGlobalRegistry();
        r->setValue(r->findSection("Shaders", true), "shaderFilePath", path.c_str());
        Qel::Sg::zuIniShaderManager::refreshFactoryList();
    }
    zuSmartPointer<zuInterpretedShader> shaderOf(zuShaderFactory* factory)
    {
        zuSmartPointer<zuInterpretedShader> s = make<zuInterpretedShader>("shader");
        s->getInterpretedData()->setFactory(factory);
        return s;
    }
    zuSmartPointer<zuIniShaderFactory> plainFactory()
    {
        zuSmartPointer<zuIniShaderFactory> f = make<zuIniShaderFactory>();
        EXPECT_TRUE(f->setImplementationName("plain.asd"));
        return f;
    }
    bool run(zuNode* root)
    {
        zuSmartPointer<zuNode> r(root);
        return pass->apply(r);
    }
};

TEST_F(Internalize, DescriptionFactoriesGetAPersistentCacheOfEveryFile)
{
    zuSmartPointer<zuIniShaderFactory> factory = plainFactory();
    auto root = make<zuGroup>("r");
    root->appendChild(make<zuGroup>("g"));
    zuGroup::dynamicCast(root->getChild(0))->appendChild(shaderOf(factory));
    EXPECT_TRUE(run(root));
    EXPECT_EQ(factory->getFileCachingMode(), zuShaderFactory::PERSISTENT_CACHE);
    EXPECT_NE(factory->getFileCache()->lookup("plain.asd"), nullptr);
    EXPECT_NE(factory->getFileCache()->lookup("notes.txt"), nullptr);
}

TEST_F(Internalize, AWrittenSceneConfiguresItsShaderWithoutTheShaderFolder)
{
    zuSmartPointer<zuIniShaderFactory> factory = plainFactory();
    zuSmartPointer<zuInterpretedShader> shader = shaderOf(factory);
    EXPECT_TRUE(run(shader));
    auto file = make<Qel::Core::zuZUBFile>();
    file->addObject(shader, "root");
    file->addExternalDependency(zuShaderInfo::getSystemInfo());
    std::string bytes;
    ASSERT_EQ(file->writeToMemory(bytes), 1);

    TempFolder empty;
    useFolder(empty.path().string());
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size()), 1) << in->getLastError();
    auto* read = zuInterpretedShader::dynamicCast(in->getRoot(0));
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->configure(nullptr));
    EXPECT_EQ(read->getShaderData()->getPassCount(), 1);
    EXPECT_EQ(read->getShaderData()->getPushList(0)->getCount(), 1);
}

// A factory of another kind records whether it was asked to preload.
class zuTestPlainShaderFactory : public zuShaderFactory {
    ZU_DECLARE_CLASS(zuTestPlainShaderFactory)
public:
    void preloadFileCache() override { ++preloads; }
    static int preloads;
};
int zuTestPlainShaderFactory::preloads = 0;
ZU_CLASS(zuTestPlainShaderFactory, zuShaderFactory, ZU_CONCRETE)

TEST_F(Internalize, ShadersWithoutDataOrWithAnotherFactoryArePassedOver)
{
    zuTestPlainShaderFactory::zezRegister();
    zuTestPlainShaderFactory::preloads = 0;
    auto other = make<zuTestPlainShaderFactory>();
    zuSmartPointer<zuInterpretedShader> withOther = shaderOf(other);
    zuSmartPointer<zuInterpretedShader> withoutFactory = shaderOf(nullptr);
    zuSmartPointer<zuInterpretedShader> withoutData = make<zuInterpretedShader>("bare");
    withoutData->setShaderData(nullptr);
    auto root = make<zuGroup>("r");
    for (zuNode* s : {static_cast<zuNode*>(withOther.get()), static_cast<zuNode*>(withoutFactory.get()),
                      static_cast<zuNode*>(withoutData.get())})
        root->appendChild(s);
    EXPECT_TRUE(run(root));
    EXPECT_EQ(other->getFileCachingMode(), zuShaderFactory::NO_CACHING);
    EXPECT_EQ(zuTestPlainShaderFactory::preloads, 0);
}

TEST_F(Internalize, AScriptNamesThePass)
{
    zuSmartPointer<zuIniShaderFactory> factory = plainFactory();
    zuSmartPointer<zuNode> root = shaderOf(factory);
    bool ok = false;
    runScript(manager,
              "[OPTIMIZE]\noptimizationCount=1\nverbose=false\n[OPTIMIZATION1]\nname=zuInternalizeShader\n",
              &root, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(factory->getFileCachingMode(), zuShaderFactory::PERSISTENT_CACHE);
}

} // namespace
} // namespace optest
