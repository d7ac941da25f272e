/*
 * Turns each call into one line of text in a shared list, so a test can compare the calls and
 * their order together.
 */
#include "nuvra/modules/RecordingApplicationContext.h"

namespace nuvra::modules {

namespace {
QString boolText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

void RecordingApplicationContext::setMenuState(int item, bool on)
{
    // Item 1 switched off gives "menu 1 false".
    calls << QStringLiteral("menu %1 %2").arg(item).arg(boolText(on));
}

void RecordingApplicationContext::takeOver() { calls << QStringLiteral("takeOver"); }

void RecordingApplicationContext::release() { calls << QStringLiteral("release"); }

} // namespace nuvra::modules
