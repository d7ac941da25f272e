// A data folder that goes away while the program runs (removed, moved,
// renamed, its disk taken out). Every command the user gives passes one
// guard (vcl's Application->OnCommand): while the run's data folder is
// missing, a command says so, naming the folder, and does not run; only the
// ways out of the program ("Saída", and the title bar's close box, which is
// no command) go on, and end it. A failure that ends a handler passes the
// other door (Application->OnException): when the folder of the data set in
// force is missing, the box names that folder instead of the system's bare
// words ("Nome de arquivo inválido."); when the data folder is missing, the
// failure was of no command (a window coming to the front), and no box
// comes, which would come back with the window each time and bar the ways
// out.
#pragma once
#include <QString>

#include <exception>
#include <optional>

namespace vcl {
class TMenuItem;
class TObject;
} // namespace vcl

namespace census {

// Which folder is missing, the data folder first, then the data set's.
struct MissingFolder {
    QString folder;
    bool dataFolder = false; // the run's data folder, not a folder in it
};
std::optional<MissingFolder> FindMissingFolder(const QString& dataFolder, const QString& dataSetFolder);

// What the program says of a missing folder.
QString MissingFolderMessage(const MissingFolder& missing);

// The menu item `wayOut` runs even without the data folder (a way out), for
// as long as it lives: a command made later in the place of one that went
// is guarded as every other.
void AllowWithoutDataFolder(const vcl::TMenuItem* wayOut);
// The guard of the commands: true when the command may run; otherwise the
// missing data folder is said.
bool AllowCommand(vcl::TObject* sender);
// The failure of a handler, said with the missing folder of the data set
// when that is missing; not said when the data folder is.
void ShowHandlerFailure(const std::exception& error);
// The failure of a command the user gave (a save, a paint, a search) that
// the command caught itself: said with the missing folder, the data folder
// first, then the data set's, when one is missing (the system's words for a
// folder that went, "Nome de arquivo inválido", tell the user nothing);
// with its own words otherwise.
void ShowCommandFailure(const std::exception& error);
// Installs both doors on the application.
void InstallDataFolderGuards();

} // namespace census
