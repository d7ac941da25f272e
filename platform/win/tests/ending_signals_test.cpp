// The signals that end the program: answered in the event loop, once; a
// second one ends the process at once. Each case runs in a fresh process of
// its own, as the handlers belong to the whole process.
#include "win/ending_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace {

constexpr int kAnswerWaitMs = 5000;
// Exit codes of the checks inside the child.
constexpr int kAnsweredInsideTheHandler = 90;
constexpr int kNotInstalled = 91;
constexpr int kNeverAnswered = 92;

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const SignalCase kSignals[] = {{"Sigterm", SIGTERM}, {"Sighup", SIGHUP}, {"Sigint", SIGINT}};

class EndingSignal : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The application of a child process.
std::unique_ptr<QCoreApplication> application()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Runs the event loop until `done` holds or the wait is over.
template <class F> bool runEventsUntil(F done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kAnswerWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Exits with the signal number the answer got.
[[noreturn]] void answerInTheLoop(int sig)
{
    const auto app = application();
    int answered = 0;
    int answers = 0;
    if (!win::catchEndingSignals([&](int s) {
            answered = s;
            ++answers;
        }))
        std::_Exit(kNotInstalled);
    std::raise(sig);
    // The handler only wakes the loop: nothing of the answer ran yet.
    if (answers != 0) std::_Exit(kAnsweredInsideTheHandler);
    if (!runEventsUntil([&] { return answers > 0; })) std::_Exit(kNeverAnswered);
    std::_Exit(answers == 1 && win::caughtEndingSignal() == sig ? answered : 0);
}

[[noreturn]] void secondWhileTheAnswerRuns(int second)
{
    const auto app = application();
    win::catchEndingSignals([&](int) {
        // The clean-up takes its time; the user asks again.
        std::raise(second);
        std::_Exit(0);
    });
    std::raise(SIGTERM);
    runEventsUntil([] { return false; });
    std::_Exit(kNeverAnswered);
}

[[noreturn]] void secondBeforeTheLoopRan(int second)
{
    const auto app = application();
    win::catchEndingSignals([](int) { std::_Exit(0); });
    std::raise(SIGHUP);
    std::raise(second);
    std::_Exit(kNeverAnswered);
}

[[noreturn]] void endAfterTheCleanUp(int sig)
{
    const auto app = application();
    win::catchEndingSignals([](int) {});
    win::endBySignal(sig);
}

TEST_P(EndingSignal, IsAnsweredOnceInTheEventLoopWithItsNumberAndTheProgramGoesOn)
{
    EXPECT_EXIT(answerInTheLoop(GetParam().signal), ::testing::ExitedWithCode(GetParam().signal), "");
}

TEST_P(EndingSignal, ASecondOneWhileTheAnswerRunsEndsTheProcessByIt)
{
    EXPECT_EXIT(secondWhileTheAnswerRuns(GetParam().signal), ::testing::KilledBySignal(GetParam().signal),
                "");
}

TEST_P(EndingSignal, ASecondOneBeforeTheLoopRanEndsTheProcessByIt)
{
    EXPECT_EXIT(secondBeforeTheLoopRan(GetParam().signal), ::testing::KilledBySignal(GetParam().signal), "");
}

TEST_P(EndingSignal, EndingBySignalAfterTheCleanUpShowsThatSignal)
{
    EXPECT_EXIT(endAfterTheCleanUp(GetParam().signal), ::testing::KilledBySignal(GetParam().signal), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(kSignals),
                         [](const ::testing::TestParamInfo<SignalCase>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
