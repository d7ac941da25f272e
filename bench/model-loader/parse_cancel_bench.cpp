// How soon a canceled parse ends while the DOM reads a long list token by
// token (a list of names, which the number reader leaves to the DOM): the
// document is parsed for a load of its own, and the load is canceled as
// the list's reading starts (its tokens counted against the budget); the
// time from the cancel to the parse's end is measured beside the time the
// same document takes to parse whole. Counters in seconds.
#include <benchmark/benchmark.h>
#include <collada/ColladaDom.h>
#include <collada/ImportNotices.h>
#include <zucore/zuLoadContext.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Qel::Core::zuLoadBudget;
using Qel::Core::zuLoadContext;

// The distinct names of the list (each is kept once by the DOM's strings).
constexpr int kDistinctNames = 1000;
// How often the canceling thread looks whether the list's reading started.
constexpr auto kWatchPause = std::chrono::microseconds(50);

struct QuietNotices : collada::ImportNotices {
    void progress(int, int) override {}
    void failure(int, const QString&) override {}
};

// A document of one geometry source holding a list of `tokens` names.
std::string documentOfNames(int64_t tokens)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
                       "<asset><created>2026-01-01T00:00:00</created><modified>2026-01-01T00:00:00</modified>"
                       "</asset><library_geometries><geometry id=\"g\"><mesh><source id=\"s\">"
                       "<Name_array id=\"s-a\" count=\"" +
                       std::to_string(tokens) + "\">";
    text.reserve(text.size() + size_t(tokens) * 9 + 200);
    for (int64_t i = 0; i < tokens; ++i) {
        text += "joint";
        text += std::to_string(i % kDistinctNames);
        text += ' ';
    }
    text += "</Name_array></source></mesh></geometry></library_geometries></COLLADA>\n";
    return text;
}

// Parses the document for a load of its own; with `cancelAtTheList`, a
// second thread cancels the load once the list's tokens are counted and
// the time from that cancel to the parse's end is answered (-1 when the
// parse ended first); else the parse's whole time.
double parseSeconds(const std::string& text, bool cancelAtTheList)
{
    QuietNotices notices;
    std::atomic<bool> cancel{false};
    zuLoadContext load(UINT64_MAX, "the benchmark's bound");
    load.setCancelFlag(&cancel);
    collada::ColladaDom dom(&notices, &load);
    std::atomic<bool> parsed{false};
    Clock::time_point canceledAt{};
    std::thread canceler;
    if (cancelAtTheList)
        canceler = std::thread([&] {
            while (!parsed.load() && load.budget().count(zuLoadBudget::kDocumentNumbers) == 0)
                std::this_thread::sleep_for(kWatchPause);
            if (parsed.load()) return;
            canceledAt = Clock::now();
            cancel = true;
        });
    const Clock::time_point start = Clock::now();
    (void)dom.load("/bench/names.dae", text.c_str());
    const Clock::time_point end = Clock::now();
    parsed = true;
    if (!cancelAtTheList) return std::chrono::duration<double>(end - start).count();
    canceler.join();
    if (!cancel.load()) return -1;
    return std::chrono::duration<double>(end - canceledAt).count();
}

void BM_CancelWhileTheDomReadsAList(benchmark::State& state)
{
    const std::string text = documentOfNames(state.range(0));
    double whole = 0, afterCancel = 0;
    for (auto _ : state) {
        whole = parseSeconds(text, false);
        afterCancel = parseSeconds(text, true);
    }
    state.counters["whole_parse_s"] = whole;
    state.counters["cancel_to_end_s"] = afterCancel;
    state.counters["tokens"] = double(state.range(0));
    if (afterCancel < 0) state.SkipWithError("the parse ended before the list was read");
}
BENCHMARK(BM_CancelWhileTheDomReadsAList)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
