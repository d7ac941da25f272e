#include "shpio/mapped_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace shpio {

namespace {

// ---- The bus-error guard ----------------------------------------------------------
//
// Reading a mapped page past the end of a file that was cut short raises
// SIGBUS. The guard keeps the address ranges of the mappings in fixed slots
// (read by the handler without locks); a bus error inside one of them maps
// zero pages over the rest of that mapping and the read goes on; any other
// goes to the handler that was there before.

// Mappings guarded at once; a table mapped beyond them is read into memory.
constexpr int kGuardSlots = 64;

struct GuardSlot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0}; // 0 while the slot holds no range
    std::atomic<std::uintptr_t> end{0};
};

GuardSlot guardSlots[kGuardSlots];
struct sigaction previousAction;
std::uintptr_t pageBytes = 4096;

void onBusError(int sig, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (info->si_code > 0) { // a fault, not a signal sent by someone
        for (GuardSlot& s : guardSlots) {
            const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
            const std::uintptr_t end = s.end.load(std::memory_order_acquire);
            if (begin == 0 || at < begin || at >= end) continue;
            const std::uintptr_t page = at & ~(pageBytes - 1);
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) return; // the read is made again, on zeros
            break;
        }
    }
    // Not ours: what was there before.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(sig, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(sig);
        return;
    }
    ::signal(sig, SIG_DFL);
    if (info->si_code <= 0) ::raise(sig); // a fault raises itself again as it is made again
}

std::atomic<bool> guardInstalled{false};

// A free slot holding [p, p + length); -1 when none is free.
int guard(const char* p, std::size_t length)
{
    for (int i = 0; i < kGuardSlots; ++i) {
        bool expected = false;
        if (!guardSlots[i].used.compare_exchange_strong(expected, true)) continue;
        guardSlots[i].end.store(reinterpret_cast<std::uintptr_t>(p) + length, std::memory_order_release);
        guardSlots[i].begin.store(reinterpret_cast<std::uintptr_t>(p), std::memory_order_release);
        return i;
    }
    return -1;
}

void unguard(int slot)
{
    if (slot < 0) return;
    guardSlots[slot].begin.store(0, std::memory_order_release);
    guardSlots[slot].end.store(0, std::memory_order_release);
    guardSlots[slot].used.store(false, std::memory_order_release);
}

} // namespace

void GuardMappedFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        pageBytes = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = &onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
        guardInstalled.store(true, std::memory_order_release);
    });
}

bool MappedFilesGuarded() { return guardInstalled.load(std::memory_order_acquire); }

MappedFile::MappedFile(int fd, std::size_t bytes)
{
    if (bytes == 0 || !MappedFilesGuarded()) return;
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t length = (bytes + page - 1) / page * page;
    // Read only, so that the pages are the file cache's own (a private
    // writable mapping would copy them). Not populated: the pages are mapped
    // as they are read, only those read.
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return;
    const int slot = guard(static_cast<char*>(p), length);
    if (slot < 0) {
        ::munmap(p, length);
        return;
    }
    p_ = static_cast<char*>(p);
    size_ = bytes;
    length_ = length;
    slot_ = slot;
}

MappedFile::~MappedFile() { release(); }

MappedFile::MappedFile(MappedFile&& o) noexcept
    : p_(std::exchange(o.p_, nullptr)), size_(std::exchange(o.size_, 0)),
      length_(std::exchange(o.length_, 0)), slot_(std::exchange(o.slot_, -1))
{}

MappedFile& MappedFile::operator=(MappedFile&& o) noexcept
{
    if (this != &o) {
        release();
        p_ = std::exchange(o.p_, nullptr);
        size_ = std::exchange(o.size_, 0);
        length_ = std::exchange(o.length_, 0);
        slot_ = std::exchange(o.slot_, -1);
    }
    return *this;
}

void MappedFile::release() noexcept
{
    if (!p_) return;
    unguard(slot_);
    slot_ = -1;
    ::munmap(p_, length_);
    p_ = nullptr;
}

} // namespace shpio
