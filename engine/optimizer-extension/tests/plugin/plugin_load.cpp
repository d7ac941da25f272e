// The extension library as a plug-in: a repository folder holding a copy of
// the built library loads it through the core's plug-in helper and its
// passes can be created by name; the zuopt program loads it from its
// "Optimizations" repository and runs a script naming its passes; copies
// that others could change are refused. This program does not link the
// library, so at most one copy is loaded per process.
#include <zuopt/zuOpt.h>

#include <zucore/ZezCore.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuPlugin.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuReport.h>

#include "../pass_order.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Qel::Core::zuAdopt;
using Qel::Core::zuLibraryList;
using Qel::Core::zuMetaObject;
using Qel::Core::zuPluginHelper;
using Qel::Core::zuSmartPointer;

constexpr fs::perms kPrivateFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::random_device rd;
        path = fs::temp_directory_path() / ("zuoptext_plugin_" + std::to_string(rd()));
        fs::create_directories(path);
        fs::permissions(path, kPrivateFolder);
    }
    ~TempDir()
    {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

// A repository folder under `parent` holding a copy of the built library.
fs::path makeRepository(const fs::path& parent, const char* name)
{
    fs::path folder = parent / name;
    fs::create_directories(folder);
    fs::permissions(folder, kPrivateFolder);
    fs::copy_file(ZUOPTEXT_LIBRARY, folder / "libZUOptExtension.so");
    return folder;
}

int gReports = 0;
std::string gLastReport;
int countReport(int, const char* message)
{
    ++gReports;
    gLastReport = message;
    return 0;
}

TEST(ExtensionPlugin, CopiesOthersCouldChangeAreRefused)
{
    struct Case {
        const char* name;
        fs::perms folderExtra;
        fs::perms fileExtra;
    };
    const Case cases[] = {
        {"group-writable library", fs::perms::none, fs::perms::group_write},
        {"world-writable library", fs::perms::none, fs::perms::others_write},
        {"group-writable repository folder", fs::perms::group_write, fs::perms::none},
    };
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
    zuPluginHelper* helper = Qel::Core::ZezCore::getPluginHelper();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path folder = makeRepository(dir.path, "optimizations");
        fs::permissions(folder / "libZUOptExtension.so", c.fileExtra, fs::perm_options::add);
        fs::permissions(folder, c.folderExtra, fs::perm_options::add);
        helper->appendRepository("RefusedOptimizations", folder.c_str(), zuPluginHelper::LOCATION_ABSOLUTE);
        gReports = 0;
        auto previous = Qel::Core::zuSetReportHandler(&countReport);
        zuSmartPointer<zuLibraryList> libs = helper->loadAllPlugins("RefusedOptimizations");
        Qel::Core::zuSetReportHandler(previous);
        helper->removeRepository("RefusedOptimizations");
        ASSERT_TRUE(libs);
        EXPECT_EQ(libs->getCount(), 0);
        EXPECT_EQ(gReports, 1);
        EXPECT_NE(gLastReport.find("refused"), std::string::npos) << gLastReport;
        EXPECT_EQ(zuMetaObject::findType("zuEmpty"), nullptr);
    }
}

TEST(ExtensionPlugin, RepositoryLoadsTheLibraryAndScriptsNameItsPasses)
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
    TempDir dir;
    fs::path folder = makeRepository(dir.path, "optimizations");
    zuPluginHelper* helper = Qel::Core::ZezCore::getPluginHelper();
    helper->appendRepository("TestOptimizations", folder.c_str(), zuPluginHelper::LOCATION_ABSOLUTE);
    testing::internal::CaptureStdout();
    zuSmartPointer<zuLibraryList> libs = helper->loadAllPlugins("TestOptimizations");
    std::fflush(stdout);
    const std::string loaded = testing::internal::GetCapturedStdout();
    helper->removeRepository("TestOptimizations");
    ASSERT_TRUE(libs);
    ASSERT_EQ(libs->getCount(), 1);
    EXPECT_TRUE(libs->get(0)->isRegistered());
    EXPECT_EQ(loaded, "Loaded plug-in library " + (folder / "libZUOptExtension.so").string() + "\n");

    // Every pass written so far is a concrete class derived from zuOptBase.
    int found = 0;
    for (const char* name : exttest::kPassOrder) {
        zuMetaObject* type = zuMetaObject::findType(name);
        if (!type) continue;
        ++found;
        EXPECT_TRUE(type->isDerivedFrom(Qel::Opt::zuOptBase::getClassMetaSafe())) << name;
        EXPECT_FALSE(type->isAbstract()) << name;
    }
    EXPECT_GE(found, 1);
    ASSERT_NE(zuMetaObject::findType("zuEmpty"), nullptr);

    // A script naming zuEmpty runs it on a graph, which stays as it was.
    Qel::Core::zuRegistry script;
    ASSERT_TRUE(script.loadFromText("[OPTIMIZE]\noptimizationCount = 1\n[OPTIMIZATION1]\nname = zuEmpty\n"));
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager = zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
    manager->getOptManager()->setRegistry(&script);
    manager->getOptInterface()->updateOptList();
    zuSmartPointer<Qel::Sg::zuNode> root = zuAdopt(Qel::Sg::zuGroup::_instantiate());
    Qel::Sg::zuNode* before = root.get();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(manager->getOptManager()->apply(root, Qel::Core::zuOutsideLoads));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(root.get(), before);
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().applied, 1);
    EXPECT_EQ(manager->getOptManager()->getLastRunCounts().problems(), 0);
}

#ifdef ZUOPT_PROGRAM
struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs a program with an argument vector, its standard output and error in a file.
ProgramRun runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& log)
{
    ProgramRun r;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    r.output = s.str();
    return r;
}

// zuopt finds the repository "Optimizations" in plugins/optimizations
// beside itself: a copy of the program is installed with the library there.
struct Installation {
    TempDir dir;
    fs::path program;
    fs::path repository;
    Installation()
    {
        fs::create_directories(dir.path / "bin");
        program = dir.path / "bin" / "zuopt";
        fs::copy_file(ZUOPT_PROGRAM, program);
        fs::create_directories(dir.path / "bin" / "plugins");
        repository = makeRepository(dir.path / "bin" / "plugins", "optimizations");
        // A scene file with one group.
        auto info = zuAdopt(Qel::Sg::zuSceneInfo::_instantiate());
        info->setName("scene");
        auto root = zuAdopt(Qel::Sg::zuGroup::_instantiate());
        root->setName("r");
        info->setSceneGraph(root);
        auto file = zuAdopt(Qel::Core::zuZUBFile::_instantiate());
        file->appendInfo(info);
        EXPECT_EQ(file->write((dir.path / "in.zub").c_str()), 1);
    }
    ProgramRun run(const std::string& scriptText)
    {
        std::ofstream(dir.path / "script.ini") << scriptText;
        return runProgram(program,
                          {(dir.path / "script.ini").string(), (dir.path / "in.zub").string(),
                           (dir.path / "out.zub").string()},
                          dir.path / "log.txt");
    }
};

const char* const kScript = "[OPTIMIZE]\noptimizationCount = 2\n"
                            "[OPTIMIZATION1]\nname = zuEmpty\n"
                            "[OPTIMIZATION2]\nname = zuUseMipmap\nmipmapTaggedOnly = false\n";

TEST(ExtensionPlugin, ZuoptRunsAScriptNamingItsPasses)
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    Installation install;
    ProgramRun r = install.run(kScript);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(
        r.output.find("Loaded plug-in library " + (install.repository / "libZUOptExtension.so").string()),
        std::string::npos)
        << r.output;
    // The field named without underscore is set from its key.
    EXPECT_NE(r.output.find("(mipmapTaggedOnly:false)"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(install.dir.path / "out.zub"));
}

TEST(ExtensionPlugin, ZuoptRefusesAGroupWritableRepository)
{
    Qel::Sg::zuZezRegisterForZUBFiles();
    Installation install;
    fs::permissions(install.repository, fs::perms::group_write, fs::perm_options::add);
    ProgramRun r = install.run(kScript);
    // The passes are unknown without the library: the run reports them skipped.
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_NE(r.output.find("refused"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Loaded plug-in library"), std::string::npos) << r.output;
}
#endif

} // namespace
