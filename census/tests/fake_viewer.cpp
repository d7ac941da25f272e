// A stand-in for the globe viewer: appends its arguments, one line each, to
// the file named by FAKE_VIEWER_LOG, then runs until it is asked to end.
// FAKE_VIEWER_START_DELAY_MS makes it wait that long first, as a viewer
// started on a loaded machine comes late.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* delay = std::getenv("FAKE_VIEWER_START_DELAY_MS")) {
        const long ms = std::strtol(delay, nullptr, 10);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    if (const char* log = std::getenv("FAKE_VIEWER_LOG")) {
        if (FILE* f = std::fopen(log, "ab")) {
            for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
            std::fclose(f);
        }
    }
    for (;;) pause();
}
