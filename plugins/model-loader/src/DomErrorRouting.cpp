/*
 * Sends the COLLADA DOM's errors and warnings to zucore's reports through one shared handler, set
 * on first use.
 */
#include "collada/DomErrorRouting.h"

#include <dae/daeErrorHandler.h>
#include <mutex>
#include <zucore/zuReport.h>

namespace collada {
namespace {

class ReportingErrorHandler final : public daeErrorHandler {
public:
    // The message is an argument, not the format, so a percent sign in it prints as written; null
    // becomes empty text.
    void handleError(daeString message) override { zuReportError("%s", message ? message : ""); }
    void handleWarning(daeString message) override { zuReportWarning("%s", message ? message : ""); }
};

} // namespace

void installDomErrorRouting()
{
    // Static because the DOM is given its bare address and calls it after this function has
    // returned.
    static ReportingErrorHandler handler;
    static std::once_flag once;
    std::call_once(once, [] { daeErrorHandler::setErrorHandler(&handler); });
}

void domWarning(const char* message)
{
    installDomErrorRouting();
    daeErrorHandler::get()->handleWarning(message);
}

void domError(const char* message)
{
    installDomErrorRouting();
    daeErrorHandler::get()->handleError(message);
}

} // namespace collada
