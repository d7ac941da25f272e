#include "common/DataFolderGuard.h"

#include "common/FolderState.h"
#include "common/WorkingCopies.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/menus.h>
#include <win/path.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace census {

namespace {

// Held by the items' own lifetimes, never by their addresses alone: the
// address of a way out that went is soon that of another command.
std::vector<std::weak_ptr<const vcl::TMenuItem>>& waysOut()
{
    static std::vector<std::weak_ptr<const vcl::TMenuItem>> items;
    return items;
}

bool isWayOut(const vcl::TObject* sender)
{
    return std::any_of(waysOut().begin(), waysOut().end(), [sender](const auto& item) {
        const std::shared_ptr<const vcl::TMenuItem> alive = item.lock();
        return alive && alive.get() == sender;
    });
}

bool isFolder(const QString& folder) { return QFileInfo(win::resolvePath(folder)).isDir(); }

std::optional<MissingFolder> missingNow() { return FindMissingFolder(WorkingCopyRoot(), DataDir); }

} // namespace

std::optional<MissingFolder> FindMissingFolder(const QString& dataFolder, const QString& dataSetFolder)
{
    if (!dataFolder.isEmpty() && !isFolder(dataFolder)) return MissingFolder{dataFolder, true};
    if (!dataSetFolder.isEmpty() && !isFolder(dataSetFolder)) return MissingFolder{dataSetFolder, false};
    return std::nullopt;
}

QString MissingFolderMessage(const MissingFolder& missing)
{
    const QString folder = QDir::toNativeSeparators(win::resolvePath(missing.folder));
    if (missing.dataFolder)
        return QStringLiteral(
                   "A pasta de dados %1 não existe mais: ela foi apagada, movida ou renomeada, ou o "
                   "disco em que ela estava foi retirado.\n\nO programa não pode continuar sem ela. "
                   "Use \"Saída\" para encerrar o programa e inicie-o de novo na pasta de dados.")
            .arg(folder);
    return QStringLiteral(
               "A pasta %1 não existe mais: ela foi apagada, movida ou renomeada, ou o disco em que "
               "ela estava foi retirado.\n\nEscolha os dados de novo com \"Seleciona Arquivo\".")
        .arg(folder);
}

void AllowWithoutDataFolder(const vcl::TMenuItem* wayOut)
{
    std::erase_if(waysOut(), [](const auto& item) { return item.expired(); });
    if (wayOut) waysOut().push_back(wayOut->Alive());
}

bool AllowCommand(vcl::TObject* sender)
{
    const std::optional<MissingFolder> missing = FindMissingFolder(WorkingCopyRoot(), QString());
    if (!missing || isWayOut(sender)) return true;
    vcl::ShowMessage(MissingFolderMessage(*missing));
    return false;
}

void ShowHandlerFailure(const std::exception& error)
{
    const std::optional<MissingFolder> missing = missingNow();
    if (!missing) {
        vcl::Application->ShowException(error);
        return;
    }
    // Without the data folder no command runs (each says why): what fails
    // then was no command (a window coming to the front, a repaint), and a
    // box of its own would only come back each time the window does, and
    // keep the user from the ways out.
    if (missing->dataFolder) return;
    vcl::Application->ShowException(vcl::Exception(MissingFolderMessage(*missing)));
}

void ShowCommandFailure(const std::exception& error)
{
    if (const std::optional<MissingFolder> missing = missingNow())
        vcl::Application->ShowException(vcl::Exception(MissingFolderMessage(*missing)));
    else
        vcl::Application->ShowException(error);
}

void InstallDataFolderGuards()
{
    vcl::Application->OnCommand = [](vcl::TObject* sender) { return AllowCommand(sender); };
    vcl::Application->OnException = [](vcl::TObject*, const std::exception& error) {
        ShowHandlerFailure(error);
    };
}

} // namespace census
