/*
 * Runs an optimization script on a scene. The script is a registry: one section states the
 * settings and a count, and numbered sections each name a pass. A run reads the settings, reports
 * keys and sections that have no effect, then builds, configures and applies the passes in
 * ascending order, with optional checks between them. The run's load context and counters are kept
 * in the manager while it works, so the steps share them. File reading and writing is passed on to
 * the optimization interface, which must be set beforehand.
 */
#include <zuopt/zuLogInterface.h>
#include <zuopt/zuMessages.h>
#include <zuopt/zuOpt.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuOptManager.h>
#include <zuopt/zuRepairHierarchy.h>

#include <zucore/ZezCore.h>
#include <zucore/zuFiles.h>
#include <zucore/zuLoadContext.h>
#include <zucore/zuPlugin.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuReport.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;

namespace {
const char* const kStars = "************************************************************\n";

// A new instance of the class named by `conf` in that section when it is
// zuOptConfiguration or derived; null otherwise.
zuSmartPointer<zuOptConfiguration> configurationNamedIn(const zuRegistry* registry, int section,
                                                        zuMemoryPool* pool)
{
    // A missing key, an unknown class, an abstract one and one of another family all give null,
    // which leaves the choice of a default to the caller.
    std::string name;
    if (!registry->getValue(section, zuOptBase::configurationToken, name, "", false)) return {};
    zuMetaObject* type = zuMetaObject::findType(name.c_str());
    if (!type || type->isAbstract() || !type->isDerivedFrom(zuOptConfiguration::getClassMetaSafe()))
        return {};
    zuSmartPointer<zuObject> made = type->createInstanceRef(pool);
    return zuSmartPointer<zuOptConfiguration>(zuOptConfiguration::dynamicCast(made.get()));
}

// Beyond every count a script can state.
constexpr long long kBeyondAnyCount = 1LL + INT_MAX;

// The number n of a section named "OPTIMIZATION<n>" (n from 1, written
// without a leading zero; kBeyondAnyCount for a larger one); 0 for another
// name with that prefix, -1 for a name without it.
long long passSectionNumber(const char* name)
{
    // The prefix is compared without regard to case, so "optimization12" gives 12.
    // "OPTIMIZATION07" and "OPTIMIZATION3b" give 0.
    const size_t prefix = std::strlen(zuOptManager::optToken);
    if (!name || strncasecmp(name, zuOptManager::optToken, prefix) != 0) return -1;
    const char* d = name + prefix;
    if (*d < '1' || *d > '9') return 0;
    long long n = 0;
    // Limiting the value at each digit keeps a long row of digits from overflowing: the largest
    // intermediate value is 2147483648 * 10 + 9, which fits in a long long.
    for (; *d >= '0' && *d <= '9'; ++d) n = std::min(kBeyondAnyCount, n * 10 + (*d - '0'));
    return *d == '\0' ? n : 0;
}

// The numbers n from 1 to `count` whose section "OPTIMIZATION<n>" the
// script holds, ascending: the sections run are bounded by the script, not
// by the count it states.
std::vector<int> sectionNumbers(const zuRegistry& registry, int count)
{
    // For the sections 5, 2 and 1 and a count of 3, the result is 1, 2.
    std::vector<int> numbers;
    for (int i = 0; i < registry.getSectionCount(); ++i) {
        const long long n = passSectionNumber(registry.getSectionName(i));
        if (n >= 1 && n <= count) numbers.push_back(int(n));
    }
    std::sort(numbers.begin(), numbers.end());
    // Names that differ only in case give the same number. It is kept once, so that pass does not
    // run twice.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// "OPTIMIZATION3, OPTIMIZATION5 to OPTIMIZATION9": the numbers from 1 to
// `count` that `held` (ascending) lacks, as ranges, so that the text grows
// with the script and not with the count.
std::string missingSections(const std::vector<int>& held, int count)
{
    std::string text;
    // An empty range adds nothing, so the loop below can call this for neighbouring numbers as
    // well.
    auto add = [&text](long long from, long long to) {
        if (from > to) return;
        if (!text.empty()) text += ", ";
        text += zuOptManager::optToken + std::to_string(from);
        if (to > from) text += std::string(" to ") + zuOptManager::optToken + std::to_string(to);
    };
    // With 1, 2 and 4 held and a count of 6, this names section 3 and the range 5 to 6. The type
    // is long long because n + 1 would overflow an int for the largest count.
    long long next = 1;
    for (int n : held) {
        add(next, n - 1LL);
        next = n + 1LL;
    }
    add(next, count);
    return text;
}
} // namespace

void zuOptManager::zezRegisterUser() { userRegister(); }

void zuOptManager::userRegister()
{
    // Passes in plugins are looked for in "optimizations" below "plugins", relative to the
    // location given to the helper.
    zuSmartPointer<Qel::Core::zuFolder> folder = zuAdopt(Qel::Core::zuFolder::_instantiate());
    folder->setFolderName("plugins");
    folder->appendRelativePath("optimizations");
    Qel::Core::ZezCore::getPluginHelper()->appendRepository("Optimizations", folder.get(),
                                                            Qel::Core::zuPluginHelper::LOCATION_MORVANE);
}

void zuOptManager::updateOptList()
{
    if (_optInterface) _optInterface->updateOptList();
}

bool zuOptManager::loadFile(const char* fileName)
{
    if (!_optInterface) return false;
    // The scene info is not needed here; the interface keeps the registered contents, which
    // writeFile uses later.
    zuSmartPointer<zuSceneInfo> info;
    return _optInterface->loadFile(fileName, info);
}

Qel::Core::zuResult zuOptManager::writeFile(const char* fileName)
{
    // With writing switched off, the call reports success, so a trial run goes through like a real
    // one.
    if (_noWrite) return Qel::Core::kSuccess;
    if (!_optInterface) return Qel::Core::kFailure;
    // The cast selects the overload for objects. A null object stands for the whole loaded file,
    // and its referenced files are written separately.
    return _optInterface->writeFile(static_cast<zuObject*>(nullptr), fileName, true);
}

void zuOptManager::runOnTarget(zuOptBase* pass, zuInfo* info, Qel::Core::zuLoadContext* load, bool* result)
{
    bool r = pass->run(info, load);
    if (result) *result = r;
}

void zuOptManager::runWithinBudget(zuOptBase* pass, const char* name, zuInfo* info, bool* result)
{
    // Outside a load (a program that optimizes files) each pass builds
    // within a load of the bound of reads, when one is set.
    const std::unique_ptr<Qel::Core::zuLoadContext> own =
        _runLoad ? nullptr : Qel::Core::zuLoadContext::makeForRead();
    // Stays null when there is neither a surrounding load nor a bound; the pass then runs without
    // a limit.
    Qel::Core::zuLoadContext* load = own ? own.get() : _runLoad;
    // The core's lists, arrays and images count what the pass grows them by.
    std::optional<Qel::Core::zuLoadContext::Use> building;
    // Declared after the load it refers to, and therefore destroyed before it.
    if (load) building.emplace(load);
    runOnTarget(pass, info, load, result);
    // A refusal by the pass's own budget turns the result into a failure even if the pass reported
    // success. For a surrounding load, runSection looks at the state after the pass instead.
    if (own && own->budget().refused()) {
        zuReportError("the pass %s would take %s", name, own->budget().refusalText().c_str());
        if (result) *result = false;
    }
}

// Called once before the first pass and again after each pass that ran, failed ones included. The
// results of the checks are dropped, so they cannot stop the script.
void zuOptManager::runChecks(zuInfo* info, zuOptBase* hierarchyCheck)
{
    if (_hierarchyCheck && hierarchyCheck) runOnTarget(hierarchyCheck, info, _runLoad, nullptr);
    if (_stats && _statistics) {
        _statistics->setLevel(zuStatistics::LEVEL1);
        runOnTarget(_statistics, info, _runLoad, nullptr);
    }
}

// False means that the whole script has to stop. A pass that is skipped, not configured or failed
// is only counted, and the result is still true.
bool zuOptManager::runSection(int n, int count, zuInfo* info, zuOptBase* hierarchyCheck)
{
    // A load that stopped (canceled, or beyond its budget) starts no pass.
    if (_runLoad && _runLoad->stopped()) {
        _counts.cancelled = true;
        return false;
    }
    int section = _registry->findSection(Qel::zuSprintf("%s%d", optToken, n).c_str());
    if (section < 0) return true;
    printf("%s", kStars);
    std::string name;
    if (!_registry->getValue(section, zuOptBase::nameToken, name, "", false)) {
        printf("The optimization %d has no name\n", n);
        printf("you should have in you morvane.ini\n");
        printf("[OPTIMIZATION%d]\n", n);
        printf("name = optimizationName\n");
        ++_counts.skipped;
    } else {
        printf("optimization\t%-20s\t(%3d / %3d)\n", name.c_str(), n, count);
        zuSmartPointer<zuOptBase> pass = _optInterface->createOptBase(zuStringRef(name.c_str()));
        if (!pass) {
            printf("\t\tskipped (the optimization name may be wrong)\n");
            ++_counts.skipped;
        } else {
            // The configuration of the whole script is set first, and a section that names its own
            // then replaces it for this pass alone.
            pass->setConfiguration(_configuration);
            if (zuSmartPointer<zuOptConfiguration> own =
                    configurationNamedIn(_registry, section, getMemoryPool()))
                pass->setConfiguration(own);
            pass->setInterface(_optInterface);
            pass->setItemInterface(_itemInterface);
            // The registry and the interfaces must be in place before configureFromScript, which
            // is given nothing but the section index.
            pass->setRegistry(_registry);
            if (!pass->configureFromScript(section)) {
                printf("\t\tnot configured\n");
                ++_counts.notConfigured;
            } else {
                printf("\t\tconfigured\n");
                // Sends the text out before the pass starts, so that a long pass can be recognized
                // by its name while it runs.
                fflush(stdout);
                Qel::Core::zuTimer timer;
                timer.start();
                bool ok = false;
                runWithinBudget(pass, name.c_str(), info, &ok);
                if (!ok) printf("\t\tfailed\n");
                ++(ok ? _counts.applied : _counts.failed);
                timer.stop();
                printf("\t\tcompleted in %.1f s\n", timer.getElapsedSeconds());
                runChecks(info, hierarchyCheck);
                // Done after the pass has been configured and run, because only then are the keys
                // it read marked as such.
                warnUnusedKeys(section, name.c_str());
            }
        }
    }
    printf("%s\n", kStars);
    fflush(stdout);
    // A pass that was interrupted has already been counted above; the flag adds that the script
    // did not reach its end.
    if (_optInterface->getOptCancelState() || (_runLoad && _runLoad->stopped())) {
        printf("%s", kStars);
        printf("*                             CANCEL                       *\n");
        printf("%s\n", kStars);
        _counts.cancelled = true;
        return false;
    }
    return true;
}

bool zuOptManager::apply(zuInfo* info, Qel::Core::zuLoadContext* load)
{
    // The log may already hold warnings from earlier work, so only the difference is reported for
    // this run.
    const int warningsBefore = _logInterface ? _logInterface->getWarningCount() : 0;
    // The previous load is kept and put back, so a run started within another one does not take
    // away its load.
    Qel::Core::zuLoadContext* const outer = _runLoad;
    _runLoad = load;
    const bool result = runScript(info);
    _runLoad = outer;
    // Set after runScript, which clears all counters at its start.
    _counts.warnings = (_logInterface ? _logInterface->getWarningCount() : 0) - warningsBefore;
    return result;
}

void zuOptManager::warnUnusedKeys(int section, const char* reader)
{
    for (int i = 0; i < _registry->getKeyCount(section); ++i)
        if (!_registry->wasKeyRead(section, i))
            warn("[%s] %s = %s was not used by %s\n", _registry->getSectionName(section),
                 _registry->getKeyName(section, i), _registry->getKeyValue(section, i), reader);
}

void zuOptManager::warnSectionsNotRun(int count, const std::vector<int>& run)
{
    // The numbers in run are distinct and lie between 1 and count, so a smaller size means that
    // some are missing.
    if (int(run.size()) < count)
        warn("[%s] %s = %d, but the script has no section %s\n", scriptSectionName, optCountToken, count,
             missingSections(run, count).c_str());
    for (int i = 0; i < _registry->getSectionCount(); ++i) {
        const long long n = passSectionNumber(_registry->getSectionName(i));
        // Skips unrelated sections (-1) and those within the count. What remains are badly formed
        // numbers (0) and numbers above the count, which would otherwise be ignored without
        // notice.
        if (n != 0 && n <= count) continue;
        const std::string runs = count == 0 ? std::string("runs no section")
                                            : "runs the sections " + std::string(optToken) + "1 to " +
                                                  optToken + std::to_string(count);
        warn("[%s] does not run: [%s] %s = %d %s\n", _registry->getSectionName(i), scriptSectionName,
             optCountToken, count, runs.c_str());
    }
}

bool zuOptManager::runScript(zuInfo* info)
{
    // Cleared before the first test, so that a run that ends early does not show the numbers of
    // the previous one.
    _counts = RunCounts();
    if (!_registry) {
        // The verbose setting has not been read yet, so output is switched on to make the message
        // visible.
        setVerbose();
        printf("\nThere is no registry file for the optimization\n");
        return false;
    }
    int script = _registry->findSection(scriptSectionName);
    if (script < 0) {
        setVerbose();
        printf("\nThere is no section in the registry file for the optimization\n");
        printf("Check the optimization script or your Morvane.ini file\n");
        printf("(if no script is specified, you should have an Morvane.ini in your current directory\n");
        return false;
    }
    // Fills the manager's own fields from the script section. It has to come before _verbose and
    // _stats are used.
    configureFromRegistry(this, _registry, this, script);
    if (_verbose) {
        setVerbose();
    } else {
        // A silent run also drops the statistics, whatever the script says about them.
        _stats = false;
        setSilent();
    }
    int count = 0;
    // The count must be stated. A count of 0 is valid: no pass runs, but the checks are still made
    // once.
    if (!_registry->getValue(script, optCountToken, count, 0, false)) {
        printf("\nThere is no optimization count entry in the registry file\n");
        printf("you should have in you morvane.ini\n");
        printf("[OPTIMIZE]\n");
        printf("optimizationCount = 0\n");
        return false;
    }
    if (count < 0) {
        printf("The number of optimization is negative\n");
        return false;
    }
    if (!_optInterface) return false;
    // Passes are looked up by name in this list, so it is refreshed before the first section runs.
    _optInterface->updateOptList();
    zuSmartPointer<zuOptConfiguration> configuration =
        configurationNamedIn(_registry, script, getMemoryPool());
    // A plain configuration takes the place of one that is not named, so every pass receives one.
    if (!configuration) configuration = zuAdopt(zuOptConfiguration::_instantiateFromPool(getMemoryPool()));
    setConfiguration(configuration);
    // All keys of the script section have been read by now; an earlier call would report the ones
    // still to come as unused.
    warnUnusedKeys(script, getType()->getName());
    const std::vector<int> sections = sectionNumbers(*_registry, count);
    warnSectionsNotRun(count, sections);
    // One instance serves for all checks of the run.
    zuSmartPointer<zuRepairHierarchy> check =
        zuAdopt(zuRepairHierarchy::_instantiateFromPool(getMemoryPool()));
    setupInterfaced(check);
    if (_stats) setupInterfaced(_statistics);
    runChecks(info, check);
    for (int n : sections)
        if (!runSection(n, count, info, check)) return false;
    // Reached only when every section was handled; after a cancelled run the messages are kept.
    if (_messageInterface && _messageInterface->getMessages()) _messageInterface->getMessages()->removeAll();
    return true;
}

bool zuOptManager::apply(zuSmartPointer<zuNode>& root, Qel::Core::zuLoadContext* load)
{
    // The passes work on an info, so the bare node is wrapped in one, and its cameras, textures
    // and times are collected first.
    zuSmartPointer<zuSceneInfo> info = zuAdopt(zuSceneInfo::_instantiateFromPool(nullptr));
    info->setSceneGraph(root);
    info->updateCameraList();
    info->updateTextureList();
    info->updateAnimationTime();
    bool result = apply(static_cast<zuInfo*>(info.get()), load);
    // A pass may have put another node at the top, so the root is read back, even when the run
    // failed.
    root = info->getSceneGraph();
    return result;
}

// Without settings a run prints its progress and checks the hierarchy but makes no statistics; the
// script section can change this.
ZU_CLASS(zuOptManager, zuManager, ZU_CONCRETE | Qel::Core::ZU_USER_HOOK, ZU_FIELD(registry).runTime(),
         ZU_FIELD(configuration), ZU_FIELD(statistics).created(), ZU_FIELD(root),
         ZU_FIELD(applicationPath).setDefault(""), ZU_FIELD(noWrite).setDefault(false),
         ZU_FIELD(stats).setDefault(false), ZU_FIELD(hierarchyCheck).setDefault(true),
         ZU_FIELD(verbose).setDefault(true))

} // namespace Qel::Opt
