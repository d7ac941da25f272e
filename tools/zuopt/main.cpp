// zuopt [--settings Morvane.ini] SCRIPT.ini IN.zub OUT.zub
//
// Loads the engine settings (optional) and the plug-in repository
// "Optimizations", runs the optimization script on every info of IN.zub and
// writes the result to OUT.zub. The output is written to a temporary file
// beside OUT.zub and renamed into place, so an unfinished write never
// leaves a partial OUT.zub (a device is written as it is, each write
// checked). Files that passes write for the output to refer
// to (exported geometries, external images, a macro texture) go beside
// OUT.zub. Every file the run writes waits as a draft until OUT.zub is
// written too, and only then takes its name: a run that ends without OUT.zub
// leaves each file that was there as it was and removes those it made. Each ZUB file
// the run reads (IN.zub, the level files a pass reads) is read within the
// bound of a model load ([OPTIMIZE] maxModelMiB of the settings, default
// zuLoadBudget::kDefaultMostMiB).
//
// Exit status: 0 every pass applied; 1 wrong arguments; 2 the settings or
// the script cannot be read or the script cannot be run; 3 IN.zub cannot be
// read (or is beyond the bound); 4 some pass failed, was skipped or was not configured, the script
// or a pass drew a warning, a damaged part of IN.zub was left out or
// emptied, or the engine reported an error while the passes ran (OUT.zub
// is written); 5 OUT.zub cannot be written.
#include <zuopt/zuOpt.h>

#include <zucore/ZezCore.h>
#include <zucore/zuFiles.h>
#include <zucore/zuLoadBudget.h>
#include <zucore/zuProcessHeap.h>
#include <zucore/zuPlugin.h>
#include <zucore/zuRegistry.h>

#include <nuvra/morvaneext/texture_attr.h>

#include <zucore/zuReport.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

const char* const kUsage = "usage: zuopt [--settings Morvane.ini] SCRIPT.ini IN.zub OUT.zub\n";

// False, with `error` naming the option or the arguments, for a command
// line the program does not take.
bool parseArguments(int argc, char** argv, Arguments& a, std::string& error)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--settings") {
            if (i + 1 >= argc) {
                error = "--settings needs the engine settings file after it";
                return false;
            }
            a.settings = argv[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            error = "unknown option " + word;
            return false;
        } else {
            files.push_back(word);
        }
    }
    if (files.size() != 3) {
        error = "takes three files, SCRIPT.ini IN.zub OUT.zub; " + std::to_string(files.size()) + " given";
        return false;
    }
    a.script = files[0];
    a.input = files[1];
    a.output = files[2];
    return true;
}

// The errors the engine core reports while the input is read and the
// passes run: a damaged part of the file that the reader empties ("...;
// emptied") is reported so and the read goes on, and so do the level files
// and images the passes read. Counted on the program's thread, and passed
// on to the handler that prints them.
std::atomic<int> reportedErrors{0};
int countReportedError(int type, const char* message)
{
    if (type != Qel::Core::kReportWarning) ++reportedErrors;
    return Qel::Core::zuGetReportHandler()(type, message);
}

// Runs `step` with the engine's error reports counted; the number reported.
template <class Step> int countingErrors(Step step)
{
    const int before = reportedErrors;
    const Qel::Core::zuReportHandler previous = Qel::Core::zuSetThreadReportHandler(&countReportedError);
    step();
    Qel::Core::zuSetThreadReportHandler(previous);
    return reportedErrors - before;
}

// Writes the optimized file whole: the engine's writer puts it under a
// temporary name in the output's folder and renames it when every byte is
// there (a device is written as it is, checked through its close).
bool writeOutput(Qel::Opt::zuOptManager* manager, const std::string& output)
{
    return manager->writeFile(output.c_str()) == Qel::Core::kSuccess;
}

// The bound of the input's read, in MiB: the settings' [OPTIMIZE]
// maxModelMiB when it is a whole number from 1, else the default (a value
// that does not fit is named in a warning).
uint64_t readBudgetMiB()
{
    using Qel::Core::zuLoadBudget;
    const Qel::Core::zuRegistry* settings = Qel::Core::ZezCore::getGlobalRegistry();
    const int section = settings ? settings->findSection(Qel::Opt::zuOptManager::scriptSectionName) : -1;
    std::string text;
    if (section < 0 || !settings->getValue(section, zuLoadBudget::kSettingKey, text, "")) {
        return zuLoadBudget::kDefaultMostMiB;
    }
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text.c_str(), &end, 10);
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && end && *end == '\0' &&
        mib >= 1 && mib <= (uint64_t(1) << 20))
        return mib;
    std::printf("warning: [%s] %s = %s is not a whole number of MiB from 1 to 1048576; %llu is used\n",
                Qel::Opt::zuOptManager::scriptSectionName, zuLoadBudget::kSettingKey, text.c_str(),
                (unsigned long long)zuLoadBudget::kDefaultMostMiB);
    return zuLoadBudget::kDefaultMostMiB;
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as a program of large scene graphs uses it (the engine core
    // offers it).
    Qel::Core::zuProcessHeap::chooseForLargeModels();
    Arguments args;
    std::string error;
    if (!parseArguments(argc, argv, args, error)) {
        std::fprintf(stderr, "zuopt: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    if (!args.settings.empty()) {
        std::error_code ec;
        std::string path = std::filesystem::absolute(args.settings, ec).string();
        if (ec || !Qel::Core::ZezCore::loadSettings(path.c_str())) {
            std::printf("Could not load the settings file %s: %s\n", args.settings.c_str(),
                        Qel::Core::ZezCore::getGlobalRegistry()->getLoadError().c_str());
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
        std::printf("Could not load optimization script %s: %s\n", args.script.c_str(),
                    script.getLoadError().c_str());
        return kExitScript;
    }
    Qel::Core::zuSmartPointer<Qel::Opt::zuDefaultManager> defaults =
        Qel::Core::zuAdopt(Qel::Opt::zuDefaultManager::_instantiate());
    Qel::Opt::zuOptManager* manager = defaults->getOptManager();
    manager->setRegistry(&script);
    manager->updateOptList();
    // Every ZUB file the run reads, IN.zub with the images and files it
    // names as the level files a pass reads, is read within one budget of
    // the bound, as a model load is.
    Qel::Core::zuLoadBudget::setBoundOfReads(
        readBudgetMiB() * Qel::Core::zuLoadBudget::kBytesPerMiB,
        std::string("the setting ") + Qel::Core::zuLoadBudget::kSettingKey + " of [" +
            Qel::Opt::zuOptManager::scriptSectionName + "] in the --settings file");
    bool loaded = false;
    const int readErrors = countingErrors([&] { loaded = manager->loadFile(args.input.c_str()); });
    if (!loaded) {
        std::printf("Could not load %s\n", args.input.c_str());
        return kExitInput;
    }
    if (readErrors > 0)
        std::printf("warning: %s was read with %d damaged part%s left out or emptied (the errors above); the "
                    "output lacks %s\n",
                    args.input.c_str(), readErrors, readErrors > 1 ? "s" : "",
                    readErrors > 1 ? "them" : "it");
    std::error_code ec;
    const std::filesystem::path output = std::filesystem::absolute(args.output, ec);
    defaults->getOptInterface()->setOutputPath(ec ? args.output.c_str() : output.c_str());
    // The files of the run in the output's folder (the passes' and OUT.zub)
    // take their names together once OUT.zub is written; until then the
    // files there keep what they held.
    Qel::Core::zuHeldWrites runFiles(defaults->getOptInterface()->getOutputFolder());
    bool ran = false;
    const int passErrors = countingErrors(
        [&] { ran = manager->apply(static_cast<Qel::Core::zuInfo*>(nullptr), Qel::Core::zuOutsideLoads); });
    if (passErrors > 0)
        std::printf("warning: the passes met %d error%s (above); the output may lack what %s concern%s\n",
                    passErrors, passErrors > 1 ? "s" : "", passErrors > 1 ? "they" : "it",
                    passErrors > 1 ? "" : "s");
    std::fflush(stdout);
    // A run that ends without its output leaves nothing the passes made for it.
    if (!ran) {
        defaults->getOptInterface()->removeFilesMadeForOutput();
        return kExitScript;
    }
    std::string notPlaced;
    if (!writeOutput(manager, args.output) || !runFiles.place(&notPlaced)) {
        std::printf("Could not write %s%s%s\n", args.output.c_str(), notPlaced.empty() ? "" : ": ",
                    notPlaced.c_str());
        defaults->getOptInterface()->removeFilesMadeForOutput();
        return kExitOutput;
    }
    return manager->getLastRunCounts().problems() > 0 || readErrors > 0 || passErrors > 0 ? kExitPassProblems
                                                                                          : kExitApplied;
}
