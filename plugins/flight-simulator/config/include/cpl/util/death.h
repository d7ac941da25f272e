#pragma once
// Fatal errors of the configuration library.
//
// A fatal error writes its message to the death object's stream (or, when
// that is missing or fails, to std::cerr, std::clog and finally a private
// file) and then calls the death object's exit. The library runs inside a
// host process, so the default death object does not end the process: it
// throws fatal_error to the caller.

#include <ostream>
#include <stdexcept>
#include <string>

namespace cpl::util {

// Thrown by the default death object; carries the message and the status.
class fatal_error : public std::runtime_error {
public:
    fatal_error(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

class death {
public:
    explicit death(std::ostream* output = nullptr) : output(output) {}
    virtual ~death();
    // Ends the caller's work with the given status. The default throws
    // fatal_error; a subclass may end the process instead.
    virtual void exit(int status);

    std::ostream* output;
};

// The death object fatal() uses; never null. set_death(nullptr) restores
// the default one.
death& current_death();
void set_death(death* d);

// The fallback output file when no file name is given, in the per-user
// state folder ($XDG_STATE_HOME, else ~/.local/state); empty when the user
// has no home folder.
std::string default_death_output_path();

// Never returns.
[[noreturn]] void fatal(const std::string& message, const std::string& file_name = std::string(),
                        int status = 1);

void check_invariant(bool condition, const char* expression, const char* source, int line);

} // namespace cpl::util

#define CPL_CHECK_INVARIANT(cond) ::cpl::util::check_invariant((cond), #cond, __FILE__, __LINE__)
