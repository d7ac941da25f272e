/*
 * Reports a fatal error and then leaves by exception. fatal() offers the message to the current
 * death object's stream, std::cerr and std::clog in turn, stopping at the first that takes it, and
 * turns to a file when they all fail. It then calls the object's exit(), which by default throws
 * fatal_error with the pending message. check_invariant() sends failed conditions down the same
 * path. The current death object is shared by the whole process, while the pending message is kept
 * per thread.
 */
#include "cpl/util/death.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cpl::util {

namespace {

death default_death;
// Not owned and not null: set_death(nullptr) points it back at default_death. An object installed
// by a caller has to outlive its time here.
death* the_death = &default_death;

// The message fatal() is ending with, for the default exit to carry.
thread_local std::string pending_message;

bool write_to(std::ostream* os, const std::string& message)
{
    if (!os || !*os) return false;
    *os << message << '\n';
    os->flush();
    return static_cast<bool>(*os);
}

std::string home_folder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return std::string();
}

// Creates each missing component of an absolute folder path, private.
void make_folders(const std::string& folder)
{
    // For "/a/b" this makes "/a" at i = 2 and "/a/b" at i = 4. The results of mkdir are ignored
    // because a component may already exist; a folder that is really missing shows up when the
    // file is opened.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string part = folder.substr(0, i);
            if (!part.empty()) ::mkdir(part.c_str(), 0700);
        }
    }
}

// Last resort: a file only the user can read, never a shared one.
void write_to_file(const std::string& file_name, const std::string& message)
{
    std::string path = file_name;
    if (path.empty()) {
        path = default_death_output_path();
        if (path.empty()) return;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) make_folders(path.substr(0, slash));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = message + "\n";
    std::size_t done = 0;
    // write may accept only part of the text, so the loop goes on from the bytes done and retries
    // after a signal.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

death::~death() = default;

void death::exit(int status) { throw fatal_error(pending_message, status); }

death& current_death() { return *the_death; }

void set_death(death* d) { the_death = d ? d : &default_death; }

std::string default_death_output_path()
{
    std::string folder;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        folder = state;
    } else {
        const std::string home = home_folder();
        // Without a home there is no private folder to write to.
        if (home.empty()) return std::string();
        folder = home + "/.local/state";
    }
    return folder + "/CPP_LIB_DIE_OUTPUT";
}

void fatal(const std::string& message, const std::string& file_name, int status)
{
    death& d = current_death();
    if (!write_to(d.output, message) && !write_to(&std::cerr, message) && !write_to(&std::clog, message)) {
        write_to_file(file_name, message);
    }
    // exit() receives only the status, so the message has to be in place before the call.
    pending_message = message;
    d.exit(status);
    // A death object whose exit returned: fatal still must not.
    throw fatal_error(message, status);
}

void check_invariant(bool condition, const char* expression, const char* source, int line)
{
    if (condition) return;
    fatal(std::string("Assertion failed: ") + expression + " (" + source + ":" + std::to_string(line) + ")",
          std::string(), 1);
}

} // namespace cpl::util
