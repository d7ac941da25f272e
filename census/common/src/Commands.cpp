/*
 * Gives all callers the same command table, built on first use.
 */
#include "common/Commands.h"

namespace census {

CommandTable& Commands()
{
    static CommandTable table;
    return table;
}

} // namespace census
