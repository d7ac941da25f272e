// The log interface: where every optimizer object prints. It prints to the
// standard output only while `_verbose` is set (it starts silent); its
// warnings are printed always, and counted.
#pragma once

#include <zuopt/zuInterfaced.h>

#include <cstdarg>

namespace Qel::Opt {

class zuLogInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuLogInterface)
public:
    using zuInterfaced::setVerbose;
    // Flushes the C stream; true when that succeeded.
    bool fflush(FILE* stream) override;
    // Prints with the C library's vprintf while verbose; otherwise prints
    // nothing and answers -1.
    virtual int vprintf(const char* format, va_list arguments);
    // Prints "warning: " and the text whether verbose or not, and counts it.
    int vwarn(const char* format, va_list arguments);
    // The warnings printed since the interface was made.
    int getWarningCount() const { return _warnings; }

    void setVerbose(bool on) { _verbose = on; }
    bool getVerbose() const { return _verbose; }

    ZU_FIELD_HANDLE(Bool, verbose);

protected:
    bool _verbose;
    int _warnings; // not a field: a count of this process's run
};

} // namespace Qel::Opt
