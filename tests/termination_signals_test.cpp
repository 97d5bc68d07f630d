// The termination signals arrive through the event loop, each with its number.
#include "os/linux/system/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>
#include <QtTest/QTest>

namespace ostrel::os::linux_signals {
namespace {

// Blocks the signals for the test and restores the thread's mask after it.
class TerminationSignalsTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &previousMask_), 0);
        blockTerminationSignals();
    }
    void TearDown() override { ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr); }

    sigset_t previousMask_{};
};

TEST_P(TerminationSignalsTest, ReportsEachSignalByNumber) {
    std::vector<int> received;
    const TerminationSignals watcher([&received](int signalNumber) { received.push_back(signalNumber); });

    // Directed at this thread, the one that blocks it: no other thread can take it.
    ASSERT_EQ(::pthread_kill(::pthread_self(), GetParam()), 0);

    // A bound on the wait only; nothing is judged on how long it took.
    EXPECT_TRUE(QTest::qWaitFor([&received] { return !received.empty(); }, 10'000));
    EXPECT_EQ(received, std::vector<int>{GetParam()});
}

TEST_P(TerminationSignalsTest, AForkedChildHasItUnblocked) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sigset_t mask;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        ::_exit(::sigismember(&mask, GetParam()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child would not end on this signal";
}

// Those that ask to stop, SIGHUP, and every other whose default action would end the process.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGXCPU, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                         SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXFSZ),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A parent that ignores a signal (nohup, a background job) has it stay ignored.
TEST(BlockTerminationSignals, LeavesAnIgnoredSignalIgnored) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        blockTerminationSignals();
        sigset_t mask;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        const bool asExpected = ::sigismember(&mask, SIGHUP) == 0 && ::sigismember(&mask, SIGTERM) == 1;
        ::_exit(asExpected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(AsksToStop, OnlyTheSignalsThatMeanStop) {
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT, SIGXCPU})
        EXPECT_TRUE(asksToStop(signal)) << sigabbrev_np(signal);
    for (const int signal : {SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGRTMIN})
        EXPECT_FALSE(asksToStop(signal)) << sigabbrev_np(signal);
}

// A real-time signal nothing of ours handles does not end the process; one that is
// handled keeps its handler.
TEST(BlockTerminationSignals, KeepsTheRealtimeSignalsFromEndingTheProcess) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction own {};
        own.sa_handler = [](int) { ::_exit(3); };
        ::sigemptyset(&own.sa_mask);
        ::sigaction(SIGRTMAX, &own, nullptr);
        blockTerminationSignals();
        ::raise(SIGRTMIN);
        ::raise(SIGRTMIN + 3);
        ::raise(SIGRTMAX);  // its own handler ends the child with 3
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace ostrel::os::linux_signals
