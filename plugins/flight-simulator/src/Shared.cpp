#include "volantra/Shared.h"

#include <QCoreApplication>

#include "nuvra/system.h"

namespace nuvra::volantra {

QString resourceFolder() { return nuvra::System::getResourceDirectory() + QStringLiteral("/volantra/"); }

QString displayName()
{
    return QCoreApplication::translate("nuvra::volantra", "Flight Simulator",
                                       "This identifies the flight simulator component of TN.");
}

} // namespace nuvra::volantra
