// The program's log file: where the output of the outside programs it runs
// goes (the converter's warnings), instead of the terminal.
#pragma once
#include <QString>

namespace census {

// VIRDANTEX_LOG when set, else virdantex/virdantex.log in the user's cache
// folder (made when missing).
QString ProgramLogFile();

} // namespace census
