// A stand-in for the globe viewer: appends its arguments, one line each, to
// the file named by FAKE_VIEWER_LOG, then runs until it is asked to end.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("FAKE_VIEWER_LOG")) {
        if (FILE* f = std::fopen(log, "ab")) {
            for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
            std::fclose(f);
        }
    }
    for (;;) pause();
}
