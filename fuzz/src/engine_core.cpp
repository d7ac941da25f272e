/*
 * Registers the core's classes once per process and keeps the text of the core's latest report,
 * each new one replacing the one before. The text is cleared at each prepareEngineCore, so that
 * call must come before the read whose report is wanted.
 */
#include "engine_core.h"

#include <zucore/ZezCore.h>
#include <zucore/zuAttr.h>
#include <zucore/zuImage.h>
#include <zucore/zuMath.h>
#include <zucore/zuReport.h>
#include <zucore/zuUtils.h>

namespace vfuzz {

namespace {

std::string& lastReport()
{
    static std::string text;
    return text;
}

int keepReport(int, const char* message)
{
    // A null message is kept as empty text, which engineReportOr answers with its fallback.
    lastReport() = message ? message : "";
    return 0;
}

} // namespace

void prepareEngineCore()
{
    static const bool prepared = [] {
        Qel::Core::ZezCore::registerCoreClasses();
        Qel::libZUMath_zezRegister();
        Qel::libZUUtils_zezRegister();
        Qel::libZUAttrs_zezRegister();
        Qel::Gfx::zuZezRegisterForZUBFiles();
        Qel::Core::zuSetReportHandler(keepReport);
        return true;
    }();
    (void)prepared;
    lastReport().clear();
}

std::string engineReportOr(const char* fallback)
{
    return lastReport().empty() ? std::string(fallback) : lastReport();
}

} // namespace vfuzz
