// A file named by the file-name family in a folder, the one join of a folder
// and a name that the family's rules (common/SharedState.h) and the catalogue
// (common/VariableCatalogue.h) share.
#pragma once
#include <QString>

namespace census {

// `folder` + "\" + `name`: a file named by the family in a folder. The
// separator is the program's own; the path layer resolves it.
inline QString InFolder(const QString& folder, const QString& name)
{
    return folder + QStringLiteral("\\") + name;
}

} // namespace census
