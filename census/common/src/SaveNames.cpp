/*
 * Forces a chosen save path onto one extension and asks before an existing file is replaced. The
 * extension starts after the first dot of the file name, so dots in folder names do not count.
 */
#include "common/SaveNames.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/path.h>

namespace census {

QString NameWithExtension(const QString& chosen, const QString& extension)
{
    const QString name = win::ExtractFileName(chosen);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString folder = chosen.left(chosen.size() - name.size());
    // With TXT, C:\x\mapa.v2.bmp becomes C:\x\mapa.TXT, and a name without a dot gains one.
    return folder + (dot < 0 ? name + QLatin1Char('.') : name.left(dot + 1)) + extension;
}

bool HasOtherExtension(const QString& chosen, const QString& extension)
{
    const QString name = win::ExtractFileName(chosen);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // The extension must come in upper case, as only the name's side is raised.
    return dot >= 0 && name.mid(dot + 1, 3).toUpper() != extension;
}

QString ReplaceQuestion(const QString& target)
{
    return QStringLiteral("O arquivo ") + win::ExtractFileName(target) +
           QStringLiteral(" já existe - Deseja substituí-lo ? ");
}

bool MayReplace(const QStringList& targets)
{
    QStringList asked;
    for (const QString& target : targets) {
        const QString resolved = win::resolvePath(target);
        // Targets that resolve to one path, letter case aside, are asked about once.
        if (asked.contains(resolved, Qt::CaseInsensitive) || !win::FileExists(target)) continue;
        asked << resolved;
        if (vcl::MessageDlg(ReplaceQuestion(target), vcl::mtConfirmation, vcl::mbYes | vcl::mbNo) !=
            vcl::mrYes)
            return false;
    }
    return true;
}

} // namespace census
