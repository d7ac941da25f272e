// The save dialogs' naming rule: the program writes one kind of file per
// command and gives the chosen name that kind's extension.
#pragma once
#include <QString>

namespace census {

// The chosen name with its file-name part cut after its first "." and
// `extension` appended ("dados" gives "dados.TXT", "a.doc" gives "a.TXT");
// the folder part stays as it is, dots and all.
QString NameWithExtension(const QString& chosen, const QString& extension);
// Whether the file-name part has a "." whose next three characters,
// upper-cased, are not `extension` (the message case).
bool HasOtherExtension(const QString& chosen, const QString& extension);

} // namespace census
