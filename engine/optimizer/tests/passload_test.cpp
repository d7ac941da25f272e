// A pass stops at the load it is run for, whatever load is in use on its
// thread, and the nested script of a macro pass runs for the macro pass's
// load.
#include "opt_fixture.h"

#include <zucore/zuLoadBudget.h>
#include <zucore/zuLoadContext.h>
#include <zutest/ReportRecorder.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <thread>

namespace optest {
namespace {

using Qel::Core::zuLoadBudget;
using Qel::Core::zuLoadContext;

constexpr uint64_t kMiB = uint64_t(1) << 20;
// How long a pass waits for a stop that never comes before it gives up
// (only a pass that misses its load's cancel waits that long).
constexpr std::chrono::seconds kLongestWait{10};

// A load with a cancel flag of its own.
struct CancelableLoad {
    std::atomic<bool> cancel{false};
    zuLoadContext load;
    explicit CancelableLoad(uint64_t mostBytes) : load(mostBytes) { load.setCancelFlag(&cancel); }
};

// ---- a pass run for a load --------------------------------------------------

// How the pass's load stops.
enum class Stop {
    CanceledBefore,    // its cancel flag set before the run
    CanceledMeanwhile, // set from another thread while the pass runs
    Refused,           // its budget refused a count before the run
};

struct PassLoadCase {
    const char* name;
    Stop stop;
    bool threadHasAnotherLoad; // else no load is in use on the pass's thread
};

void PrintTo(const PassLoadCase& c, std::ostream* os) { *os << c.name; }

class PassLoad : public testing::TestWithParam<PassLoadCase> {
protected:
    void SetUp() override { registerTestClasses(); }
    void TearDown() override { zuTestBodyPass::body = nullptr; }
};

// The pass looks at its own load: it stops at that load's cancel or
// refusal, also when another load, or none, is in use on its thread.
TEST_P(PassLoad, APassStopsAtTheLoadItIsRunFor)
{
    const PassLoadCase& c = GetParam();
    CancelableLoad given(kMiB);
    zuLoadContext another(kMiB);
    std::optional<zuLoadContext::Use> inUse;
    if (c.threadHasAnotherLoad) inUse.emplace(&another);

    if (c.stop == Stop::CanceledBefore) given.cancel = true;
    if (c.stop == Stop::Refused) {
        EXPECT_FALSE(given.load.budget().take(zuLoadBudget::kGeometryBytes, 2 * kMiB));
    }
    std::promise<void> started;
    std::thread canceller;
    if (c.stop == Stop::CanceledMeanwhile)
        canceller = std::thread([&given, running = started.get_future()]() mutable {
            running.wait();
            given.cancel.store(true, std::memory_order_release);
        });
    bool sawTheStop = false;
    zuTestBodyPass::body = [&](zuTestBodyPass& pass) {
        started.set_value();
        const auto giveUp = std::chrono::steady_clock::now() + kLongestWait;
        while (!pass.isStopped() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        sawTheStop = pass.isStopped();
        return !sawTheStop;
    };
    zuSmartPointer<zuTestBodyPass> pass = make<zuTestBodyPass>();
    zuSmartPointer<zuNode> root = make<zuGroup>("r");
    EXPECT_FALSE(pass->run(root, &given.load));
    if (canceller.joinable()) canceller.join();
    EXPECT_TRUE(sawTheStop);
    EXPECT_EQ(pass->runLoad(), nullptr) << "the load is the pass's for its run only";
    EXPECT_FALSE(another.stopped());
}

const PassLoadCase kPassLoadCases[] = {
    {"CanceledBeforeTheRunNoLoadOnTheThread", Stop::CanceledBefore, false},
    {"CanceledBeforeTheRunAnotherLoadOnTheThread", Stop::CanceledBefore, true},
    {"CanceledFromAnotherThreadNoLoadOnTheThread", Stop::CanceledMeanwhile, false},
    {"CanceledFromAnotherThreadAnotherLoadOnTheThread", Stop::CanceledMeanwhile, true},
    {"RefusedNoLoadOnTheThread", Stop::Refused, false},
    {"RefusedAnotherLoadOnTheThread", Stop::Refused, true},
};

INSTANTIATE_TEST_SUITE_P(Run, PassLoad, testing::ValuesIn(kPassLoadCases),
                         [](const testing::TestParamInfo<PassLoadCase>& info) { return info.param.name; });

// A load in use on the thread that is not the pass's does not stop it: the
// pass runs whole for its own load.
TEST(PassLoadRun, TheThreadsLoadDoesNotStopAPassRunForAnother)
{
    registerTestClasses();
    CancelableLoad given(kMiB), another(kMiB);
    another.cancel = true;
    const zuLoadContext::Use inUse(&another.load);
    zuTestBodyPass::body = [](zuTestBodyPass& pass) { return !pass.isStopped(); };
    zuSmartPointer<zuTestBodyPass> pass = make<zuTestBodyPass>();
    zuSmartPointer<zuNode> root = make<zuGroup>("r");
    EXPECT_TRUE(pass->run(root, &given.load));
    zuTestBodyPass::body = nullptr;
}

// ---- the nested script of a macro pass --------------------------------------

// How the first pass of the nested script stops the load.
enum class NestedStop {
    Cancel, // sets the cancel flag of the outer run's load
    Refuse, // counts past the bound of the budget in use on its thread
};

struct MacroLoadCase {
    const char* name;
    NestedStop stop;
    bool outerRunHasALoad; // else the outer run is outside loads
    uint64_t boundOfReads; // the bound a program that runs outside loads sets
};

void PrintTo(const MacroLoadCase& c, std::ostream* os) { *os << c.name; }

class MacroLoad : public testing::TestWithParam<MacroLoadCase> {
protected:
    void TearDown() override
    {
        zuTestBodyPass::body = nullptr;
        zuLoadBudget::setBoundOfReads(0, {});
    }
};

// The nested passes run for the load of the run the macro pass belongs to:
// a nested pass that cancels it or that its budget refuses stops where it
// is, the nested script starts no further pass, and the outer run ends with
// the reason.
TEST_P(MacroLoad, ANestedPassStopsTheRunThroughItsLoad)
{
    const MacroLoadCase& c = GetParam();
    zuLoadBudget::setBoundOfReads(c.boundOfReads, "the setting maxModelMiB of the run");
    CancelableLoad outer(kMiB);
    auto manager = newManager();
    TempFolder dir;
    const std::string nested = dir.file("nested.ini");
    std::ofstream(nested)
        << "[OPTIMIZE]\noptimizationCount = 2\nhierarchyCheck = false\n"
           "[OPTIMIZATION1]\nname = zuTestBodyPass\n[OPTIMIZATION2]\nname = zuTestBodyPass\n";
    zuTestBodyPass::applied = 0;
    bool stoppedWhereItWas = false;
    zuTestBodyPass::body = [&](zuTestBodyPass& pass) {
        if (c.stop == NestedStop::Cancel)
            outer.cancel = true;
        else
            zuLoadBudget::takeFromCurrent(zuLoadBudget::kGeometryBytes, 2 * kMiB);
        stoppedWhereItWas = pass.isStopped();
        return !stoppedWhereItWas;
    };
    const std::string text = "[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                             "[OPTIMIZATION1]\nname = zuMacroOpt\nfileName = " +
                             nested + "\n";
    zuSmartPointer<zuNode> root = make<zuGroup>("r");
    zutest::ReportRecorder reports;
    bool result = false;
    const std::string out =
        runScript(manager, text, &root, &result, c.outerRunHasALoad ? &outer.load : nullptr);
    EXPECT_TRUE(stoppedWhereItWas);
    EXPECT_EQ(zuTestBodyPass::applied, 1) << "the nested script starts no pass after the stop\n" << out;
    EXPECT_EQ(out.find("(  2 /   2)"), std::string::npos) << out;
    const zuOptManager::RunCounts& counts = manager->getOptManager()->getLastRunCounts();
    EXPECT_EQ(counts.failed, 1) << "the macro pass stopped";
    if (c.outerRunHasALoad) {
        EXPECT_FALSE(result);
        EXPECT_TRUE(counts.cancelled);
        EXPECT_NE(out.find("CANCEL"), std::string::npos);
        if (c.stop == NestedStop::Refuse) {
            EXPECT_TRUE(outer.load.budget().refused());
            EXPECT_NE(outer.load.budget().refusalText().find("maxModelMiB"), std::string::npos);
        }
    } else {
        // Outside loads the macro pass and its nested script build within one
        // load of the bound of reads, whose refusal names the macro pass.
        EXPECT_TRUE(reports.saw("the pass zuMacroOpt would take more than 1 MiB")) << reports.all();
        EXPECT_FALSE(reports.saw("the pass zuTestBodyPass")) << reports.all();
    }
}

const MacroLoadCase kMacroLoadCases[] = {
    {"CanceledThroughTheRunsLoad", NestedStop::Cancel, true, kMiB << 10},
    {"RefusedByTheRunsBudget", NestedStop::Refuse, true, kMiB << 10},
    {"RefusedByTheRunsBudgetWithoutABoundOfReads", NestedStop::Refuse, true, 0},
    {"RefusedByTheMacroPasssBudgetOutsideLoads", NestedStop::Refuse, false, kMiB},
};

INSTANTIATE_TEST_SUITE_P(Macro, MacroLoad, testing::ValuesIn(kMacroLoadCases),
                         [](const testing::TestParamInfo<MacroLoadCase>& info) { return info.param.name; });

} // namespace
} // namespace optest
