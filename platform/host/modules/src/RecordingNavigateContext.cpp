/*
 * Logs each call, reads included, and answers from plain fields. Fields that a test sets directly
 * change the answers without leaving a log entry.
 */
#include "nuvra/modules/RecordingNavigateContext.h"

namespace nuvra::modules {

int RecordingNavigateContext::getMode()
{
    calls << QStringLiteral("getMode");
    return mode;
}

void RecordingNavigateContext::setMode(int m)
{
    calls << QStringLiteral("setMode %1").arg(m);
    mode = m;
}

// Only logged: mode, flag and value stay, so after setMode(4) and reset() getMode() still gives 4.
void RecordingNavigateContext::reset() { calls << QStringLiteral("reset"); }

bool RecordingNavigateContext::getFlag()
{
    calls << QStringLiteral("getFlag");
    return flag;
}

void RecordingNavigateContext::setFlag(bool on)
{
    calls << (on ? QStringLiteral("setFlag true") : QStringLiteral("setFlag false"));
    flag = on;
}

int RecordingNavigateContext::getValue()
{
    calls << QStringLiteral("getValue");
    return value;
}

void RecordingNavigateContext::setValue(int v)
{
    calls << QStringLiteral("setValue %1").arg(v);
    value = v;
}

} // namespace nuvra::modules
