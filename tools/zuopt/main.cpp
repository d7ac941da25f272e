// zuopt [--settings Morvane.ini] SCRIPT.ini IN.zub OUT.zub
//
// Loads the engine settings (optional) and the plug-in repository
// "Optimizations", runs the optimization script on every info of IN.zub and
// writes the result to OUT.zub. The output is written to a temporary file
// beside OUT.zub and renamed into place, so an unfinished write never
// leaves a partial OUT.zub. Files that passes write for the output to refer
// to (exported geometries, external images) go beside OUT.zub.
//
// Exit status: 0 every pass applied; 1 wrong arguments; 2 the settings or
// the script cannot be read or the script cannot be run; 3 IN.zub cannot be
// read; 4 some pass failed, was skipped or was not configured, or the
// script drew a warning (OUT.zub is written); 5 OUT.zub cannot be written.
#include <zuopt/zuOpt.h>

#include <zucore/ZezCore.h>
#include <zucore/zuPlugin.h>
#include <zucore/zuRegistry.h>

#include <nuvra/morvaneext/texture_attr.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

enum ExitStatus {
    kExitApplied = 0,
    kExitUsage = 1,
    kExitScript = 2,
    kExitInput = 3,
    kExitPassProblems = 4,
    kExitOutput = 5,
};

struct Arguments {
    std::string settings, script, input, output;
};

bool parseArguments(int argc, char** argv, Arguments& a)
{
    int i = 1;
    if (i < argc && std::string(argv[i]) == "--settings") {
        if (i + 1 >= argc) return false;
        a.settings = argv[i + 1];
        i += 2;
    }
    if (argc - i != 3) return false;
    a.script = argv[i];
    a.input = argv[i + 1];
    a.output = argv[i + 2];
    return true;
}

// Writes the optimized file through a temporary file in the output's folder.
bool writeOutput(Qel::Opt::zuOptManager* manager, const std::string& output)
{
    namespace fs = std::filesystem;
    fs::path target(output);
    fs::path temporary = target;
    temporary += ".part" + std::to_string(::getpid());
    std::error_code ec;
    if (manager->writeFile(temporary.c_str()) != Qel::Core::kSuccess) {
        fs::remove(temporary, ec);
        return false;
    }
    if (!fs::exists(temporary, ec)) return true; // noWrite: nothing was to be written
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parseArguments(argc, argv, args)) {
        std::fprintf(stderr, "usage: zuopt [--settings Morvane.ini] SCRIPT.ini IN.zub OUT.zub\n");
        return kExitUsage;
    }
    if (!args.settings.empty()) {
        std::error_code ec;
        std::string path = std::filesystem::absolute(args.settings, ec).string();
        if (ec || !Qel::Core::ZezCore::loadSettings(path.c_str())) {
            std::printf("Could not load the settings file %s\n", args.settings.c_str());
            return kExitScript;
        }
    }
    Qel::Sg::zuZezRegisterForZUBFiles();
    Qel::libZUOpt_zezRegister();
    // The model loader's files hold the host's texture attribute.
    nuvra::tnmorvaneext_zezRegister();
    Qel::Core::ZezCore::getPluginHelper()->loadAllPlugins("Optimizations");

    Qel::Core::zuRegistry script;
    if (!script.load(args.script.c_str())) {
        std::printf("Could not load optimization script\n");
        return kExitScript;
    }
    Qel::Core::zuSmartPointer<Qel::Opt::zuDefaultManager> defaults =
        Qel::Core::zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
    Qel::Opt::zuOptManager* manager = defaults->getOptManager();
    manager->setRegistry(&script);
    manager->updateOptList();
    if (!manager->loadFile(args.input.c_str())) {
        std::printf("Could not load %s\n", args.input.c_str());
        return kExitInput;
    }
    std::error_code ec;
    const std::filesystem::path output = std::filesystem::absolute(args.output, ec);
    defaults->getOptInterface()->setOutputPath(ec ? args.output.c_str() : output.c_str());
    bool ran = manager->apply(static_cast<Qel::Core::zuInfo*>(nullptr));
    std::fflush(stdout);
    if (!ran) return kExitScript;
    if (!writeOutput(manager, args.output)) {
        std::printf("Could not write %s\n", args.output.c_str());
        return kExitOutput;
    }
    return manager->getLastRunCounts().problems() > 0 ? kExitPassProblems : kExitApplied;
}
