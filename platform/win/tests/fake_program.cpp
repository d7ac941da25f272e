// A stand-in for the outside programs the services start (viewer, player,
// opener). It writes its working folder and its arguments, each ended by a
// NUL byte, to the file named by FAKE_LOG, then:
//   FAKE_EXIT=<n>        ends at once with code n;
//   FAKE_SLEEP_MS=<n>    ends after n ms;
//   FAKE_IGNORE_TERM=1   ignores the polite request to end;
//   otherwise it waits until a signal ends it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("FAKE_LOG")) {
        const std::string tmp = std::string(log) + ".part";
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            char cwd[4096] = {};
            if (getcwd(cwd, sizeof cwd)) std::fwrite(cwd, 1, std::char_traits<char>::length(cwd) + 1, f);
            for (int i = 1; i < argc; ++i)
                std::fwrite(argv[i], 1, std::char_traits<char>::length(argv[i]) + 1, f);
            std::fclose(f);
            std::rename(tmp.c_str(), log); // readers see the whole log or none
        }
    }
    if (const char* code = std::getenv("FAKE_EXIT")) return std::atoi(code);
    if (const char* ms = std::getenv("FAKE_SLEEP_MS")) {
        usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
        return 0;
    }
    if (std::getenv("FAKE_IGNORE_TERM")) std::signal(SIGTERM, SIG_IGN);
    for (;;) pause();
}
