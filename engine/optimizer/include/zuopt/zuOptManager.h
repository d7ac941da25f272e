// The optimization manager runs an optimization script: section "OPTIMIZE"
// sets the manager's switches and the pass count, and each section
// "OPTIMIZATION<n>" names a pass class with its settings. Every pass is
// created by class name, configured, applied, timed and reported on the
// console; a hierarchy check (zuRepairHierarchy) and the statistics pass
// (zuStatistics, at LEVEL1, when `_stats` is set and statistics are enabled
// in the engine settings) can run before the first pass and after each
// configured one.
#pragma once

#include <zuopt/zuOptBase.h>
#include <zuopt/zuStatistics.h>

#include <zucore/zuLoadContext.h>

#include <vector>

namespace Qel::Opt {

class zuOptManager : public zuManager {
    ZU_DECLARE_CLASS(zuOptManager)
public:
    static constexpr const char* optToken = "OPTIMIZATION";
    static constexpr const char* optCountToken = "optimizationCount";
    static constexpr const char* scriptSectionName = "OPTIMIZE";

    // What the last run did with its pass sections (a section without a
    // name counts as skipped), and the warnings it printed about the script:
    // a value that does not fit its setting, a key nobody used, a pass
    // section missing or never run.
    struct RunCounts {
        int applied = 0;       // applied and succeeded
        int failed = 0;        // applied and answered false
        int skipped = 0;       // no name, or no pass class of that name
        int notConfigured = 0; // configure answered false
        int warnings = 0;
        bool cancelled = false;
        int problems() const { return failed + skipped + notConfigured + warnings; }
    };

    // Declares the plug-in repository "Optimizations" (folder "plugins" /
    // "optimizations", location type 1).
    static void zezRegisterUser();
    static void userRegister();

    // Runs the script on one info, or on every info of the loaded file when
    // `info` is null, for the load `load` (zucore/zuLoadContext.h): each
    // pass is run for it (zuOptBase::run: the pass stops where it is at its
    // cancel or refusal) with it in use on the thread, and once it is
    // canceled or its budget refused, no further pass starts and the run
    // ends as cancelled. Outside loads (zuOutsideLoads) each pass builds
    // within a load of its own of the bound of reads
    // (zuLoadBudget::setBoundOfReads), when one is set: a pass that budget
    // refuses fails, with an error naming the setting. True whenever the
    // script was readable; the pass results are in getLastRunCounts().
    bool apply(zuInfo* info, Qel::Core::zuLoadContext* load);
    // Runs the script on a graph wrapped in a new scene info; `root` holds
    // the (possibly replaced) root afterwards.
    bool apply(zuSmartPointer<zuNode>& root, Qel::Core::zuLoadContext* load);
    // Loads a ZUB file through the optimizer interface for apply(nullptr).
    bool loadFile(const char* fileName);
    void updateOptList();
    // kSuccess without writing when `_noWrite` is set; otherwise the
    // optimizer interface's writeFile of the loaded file, separate files.
    Qel::Core::zuResult writeFile(const char* fileName);

    const RunCounts& getLastRunCounts() const { return _counts; }

    zuRegistry* getRegistry() const { return _registry; }
    void setRegistry(zuRegistry* r) { _registry = r; }
    zuOptConfiguration* getConfiguration() const { return _configuration; }
    void setConfiguration(zuOptConfiguration* c) { _configuration = c; }
    zuStatistics* getStatistics() const { return _statistics; }
    zuNode* getRoot() const { return _root; }
    void setRoot(zuNode* root) { _root = root; }
    const char* getApplicationPath() const { return _applicationPath.c_str(); }
    void setApplicationPath(const char* p) { _applicationPath = p ? zuStringRef(p) : zuStringRef(""); }
    bool getNoWrite() const { return _noWrite; }
    void setNoWrite(bool on) { _noWrite = on; }
    bool getStats() const { return _stats; }
    void setStats(bool on) { _stats = on; }
    bool getHierarchyCheck() const { return _hierarchyCheck; }
    void setHierarchyCheck(bool on) { _hierarchyCheck = on; }
    bool getVerbose() const { return _verbose; }
    zuOptInterface* getInterface() const { return _optInterface; }
    void setInterface(zuOptInterface* i) { _optInterface = i; }

    ZU_FIELD_HANDLE(RawRef, registry);
    ZU_FIELD_HANDLE(ObjectRef, configuration);
    ZU_FIELD_HANDLE(ObjectRef, statistics);
    ZU_FIELD_HANDLE(ObjectRef, root);
    ZU_FIELD_HANDLE(String, applicationPath);
    ZU_FIELD_HANDLE(Bool, noWrite);
    ZU_FIELD_HANDLE(Bool, stats);
    ZU_FIELD_HANDLE(Bool, hierarchyCheck);
    ZU_FIELD_HANDLE(Bool, verbose);

protected:
    bool runScript(zuInfo* info);
    // Warns about each key of the section that no lookup found.
    void warnUnusedKeys(int section, const char* reader);
    // Warns about the pass sections up to `count` that the script lacks
    // (`run` holds those it has, ascending) and about the sections named
    // after passes that never run.
    void warnSectionsNotRun(int count, const std::vector<int>& run);
    // One pass section; false when the run must stop (cancelled).
    bool runSection(int n, int count, zuInfo* info, zuOptBase* hierarchyCheck);
    // Runs the pass for `load` (zuOptBase::run) on the info, or on every
    // info of the loaded file when `info` is null.
    void runOnTarget(zuOptBase* pass, zuInfo* info, Qel::Core::zuLoadContext* load, bool* result);
    // runOnTarget for the run's load, else for a load of its own of the
    // bound of reads (zuLoadBudget::setBoundOfReads), put to use on the
    // thread while the pass runs: a pass that budget refuses fails, with an
    // error naming the setting.
    void runWithinBudget(zuOptBase* pass, const char* name, zuInfo* info, bool* result);
    // The checks run before the first pass and after each configured one,
    // for the run's load: the hierarchy check and the statistics pass at
    // LEVEL1, each when its switch is set (their results are not used).
    void runChecks(zuInfo* info, zuOptBase* hierarchyCheck);
    // The optimization script; the caller keeps it alive for the run.
    zuRegistry* _registry;
    zuSmartPointer<zuOptConfiguration> _configuration;
    zuSmartPointer<zuStatistics> _statistics; // created; refilled by every statistics run
    zuSmartPointer<zuNode> _root;
    zuStringRef _applicationPath;
    bool _noWrite;
    Qel::Core::zuLoadContext* _runLoad; // of the run under way; not persistent
    bool _stats;
    bool _hierarchyCheck;
    bool _verbose;
    RunCounts _counts;
};

} // namespace Qel::Opt
