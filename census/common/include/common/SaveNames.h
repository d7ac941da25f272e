// The save dialogs' naming rule: the program writes one kind of file per
// command and gives the chosen name that kind's extension.
#pragma once
#include <QString>
#include <QStringList>

namespace census {

// The chosen name with its file-name part cut after its first "." and
// `extension` appended ("dados" gives "dados.TXT", "a.doc" gives "a.TXT");
// the folder part stays as it is, dots and all.
QString NameWithExtension(const QString& chosen, const QString& extension);
// Whether the file-name part has a "." whose next three characters,
// upper-cased, are not `extension` (the message case).
bool HasOtherExtension(const QString& chosen, const QString& extension);

// The question asked before `target` is replaced:
// "O arquivo <name> já existe - Deseja substituí-lo ? ".
QString ReplaceQuestion(const QString& target);
// Asks, before anything is written, for each of `targets` that exists
// already (the chosen file, the name the program writes instead, the
// companions written beside it) whether it may be replaced; true when none
// exists or every one may. One "Não" ends the command with no file touched.
bool MayReplace(const QStringList& targets);

} // namespace census
