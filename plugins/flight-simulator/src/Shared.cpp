/*
 * Small helpers for the simulator's resource path, its displayed name and the reading of its
 * configuration files.
 */
#include "volantra/Shared.h"

#include <QCoreApplication>
#include <QFile>

#include "cpl/util/registry.h"
#include "nuvra/system.h"

namespace nuvra::volantra {

QString resourceFolder() { return nuvra::System::getResourceDirectory() + QStringLiteral("/volantra/"); }

QString displayName()
{
    return QCoreApplication::translate("nuvra::volantra", "Flight Simulator",
                                       "This identifies the flight simulator component of TN.");
}

// Round trip through the file name encoding: a character it cannot hold comes back changed, which
// gives false. Callers test paths this way before readConfigurationFile encodes them.
bool convertsTo8Bit(const QString& name) { return QFile::decodeName(QFile::encodeName(name)) == name; }

void readConfigurationFile(cpl::util::registry& store, const QString& path)
{
    const cpl::util::syntax syn = cpl::util::bracket_syntax();
    store.read_from_file(QFile::encodeName(path).toStdString(), syn.lexer_style, syn.parser_style, true);
}

} // namespace nuvra::volantra
