/*
 * Words failures to read files and tables as messages for the user. The checking functions return
 * an empty text when they find no problem, a result WithReason accepts as "no reason to add".
 */
#include "common/ReadProblems.h"

#include <bde/column_queries.h>
#include <win/path.h>

#include <QDir>
#include <QFileInfo>

namespace census {

// Call it after a failed open or read, as the wording depends on the error kept in `file`.
QString UnreadableFileText(const QFile& file)
{
    const QString name = QDir::toNativeSeparators(file.fileName());
    return file.error() == QFileDevice::PermissionsError
               ? QStringLiteral("Você não tem permissão para ler o arquivo %1.").arg(name)
               : QStringLiteral("O arquivo %1 não pode ser lido.").arg(name);
}

QString UnfinishedReadText(const QString& path)
{
    return QStringLiteral(
               "O arquivo %1 não pôde ser lido até o fim: ele mudou enquanto era copiado, ou o disco "
               "falhou. Feche os programas que o usam e tente outra vez.")
        .arg(QDir::toNativeSeparators(path));
}

QString ShippedFileProblem(const QString& path)
{
    const QString resolved = win::resolvePath(path);
    QFile file(resolved);
    // Tested before opening so that a missing file gets advice on copying it again; a folder of
    // that name counts as missing too.
    if (!QFileInfo(resolved).isFile())
        return QStringLiteral("O arquivo %1, que acompanha o programa, não está na pasta %2. Copie-o de novo "
                              "da instalação do programa para essa pasta e tente outra vez.")
            .arg(win::ExtractFileName(path), QDir::toNativeSeparators(QFileInfo(resolved).absolutePath()));
    if (!file.open(QIODevice::ReadOnly)) return UnreadableFileText(file);
    return {};
}

QString TableReadProblem(const QString& folder, const QString& table)
{
    try {
        // Only database errors become text; other exceptions pass on to the caller.
        bde::CheckTable(folder, table);
    } catch (const bde::EDatabaseError& e) {
        return e.message();
    }
    return {};
}

QString WithReason(const QString& message, const QString& why)
{
    return why.isEmpty() ? message : message + QStringLiteral("\n\n") + why;
}

} // namespace census
