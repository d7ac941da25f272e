// Which files reach the disk, for the tests of writers here and in the
// layers above: a step runs in a child process where every fsync and
// fdatasync is caught before the system runs it (and answered as done), and
// the file or folder it names is noted. x86-64 Linux, as the project builds.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zufilestest {

struct SyncedFiles {
    // Whether the child could catch the syncs at all (a system without
    // seccomp filters cannot).
    bool caught = false;
    // Whether the step returned true.
    bool stepDone = false;
    // The paths of the files and folders synced, in order.
    std::vector<std::string> paths;
};

namespace detail {

// What the child notes, in memory its signal handler may write.
constexpr int kMostSyncs = 64;
constexpr int kLongestPath = 4096;
inline char syncedPaths[kMostSyncs][kLongestPath];
inline int syncedCount = 0;

// The caught sync: its file's path noted, answered as done.
inline void noteSync(int, siginfo_t*, void* context)
{
    auto* registers = static_cast<ucontext_t*>(context);
    long fd = long(registers->uc_mcontext.gregs[REG_RDI]);
    // "/proc/self/fd/" and the number, without the library's formatting.
    char link[40] = "/proc/self/fd/";
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + fd % 10);
        fd /= 10;
    } while (fd > 0 && n < int(sizeof digits));
    int at = 14;
    while (n > 0) link[at++] = digits[--n];
    link[at] = '\0';
    if (syncedCount < kMostSyncs) {
        const ssize_t length = ::readlink(link, syncedPaths[syncedCount], kLongestPath - 1);
        if (length >= 0) syncedPaths[syncedCount++][length] = '\0';
    }
    registers->uc_mcontext.gregs[REG_RAX] = 0;
}

// Every fsync and fdatasync of this process raises SIGSYS instead of running.
inline bool catchSyncs()
{
    struct sigaction action {};
    action.sa_sigaction = noteSync;
    action.sa_flags = SA_SIGINFO;
    if (::sigaction(SIGSYS, &action, nullptr) != 0) return false;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace detail

// Runs `step` in a child process with its syncs caught; what it synced.
inline SyncedFiles syncedWhile(const std::function<bool()>& step)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string report = "-";
        if (detail::catchSyncs()) {
            report = step() ? "1" : "0";
            for (int i = 0; i < detail::syncedCount; ++i)
                report += std::string("\n") + detail::syncedPaths[i];
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(channel[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(n));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    SyncedFiles synced;
    if (report.empty() || report[0] == '-') return synced;
    synced.caught = true;
    synced.stepDone = report[0] == '1';
    for (std::size_t at = report.find('\n'); at != std::string::npos;) {
        const std::size_t end = report.find('\n', at + 1);
        synced.paths.push_back(report.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        at = end;
    }
    return synced;
}

} // namespace zufilestest
