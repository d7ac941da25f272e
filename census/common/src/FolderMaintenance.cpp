#include "common/FolderMaintenance.h"

#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/SessionState.h"

#include <win/files.h>
#include <win/path.h>

#include <QFile>

namespace census {

namespace {

const QStringList kEndings = {QStringLiteral(".txt"), QStringLiteral(".dbf"), QStringLiteral(".shp"),
                              QStringLiteral(".shx"), QStringLiteral(".mdx"), QStringLiteral(".fonte.txt")};

QString census2007Base() { return AppDir + QStringLiteral("\\Base de Informaçoes\\Base  Censo 2007 - URA"); }

QString synopsisBase()
{
    return AppDir + QStringLiteral("\\Base de Informaçoes\\Populaçao e Condiçao de Vida\\Caracteristicas das "
                                   "pessoas e dos domicilios\\Censo Demografico 2010");
}

QString census2007File(const QString& folder, const QString& area, const QString& ending)
{
    return folder + QStringLiteral("\\Censo 2007\\censo2007_") + area + QStringLiteral("04") + ending;
}

QString synopsisFile(const QString& folder, const QString& area, const QString& ending)
{
    return folder + QStringLiteral("\\SINOPSE_") + area + QStringLiteral("06") + ending;
}

// Moves one file unless the target exists; the names go through the path
// layer, so folders differing only in case are the same folder.
void moveFile(const QString& from, const QString& to)
{
    if (!win::FileExists(from) || win::FileExists(to)) return;
    win::RenameFile(from, to);
}

bool sameContent(const QString& a, const QString& b)
{
    QFile fa(win::resolvePath(a)), fb(win::resolvePath(b));
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16)) return false;
    }
    return true;
}

void makeFolder(const QString& dir)
{
    if (!win::DirectoryExists(dir)) win::CreateDir(dir);
}

// Removes a folder when it holds nothing (RemoveDir fails otherwise).
void removeIfEmpty(const QString& dir)
{
    if (win::DirectoryExists(dir)) win::RemoveDir(dir);
}

// Moves the census-2007 groups from the subarea folder `fromName` of the
// base into `toName`, then removes the old folder when it is empty. The
// names differ by more than case, so the path layer keeps them apart
// ("Subarea" and "subarea" are one folder through it). `everyGroup` moves
// the files of every group; otherwise only those of groups whose text file
// is there.
void moveSubareaGroups(const QString& fromName, const QString& toName, bool everyGroup)
{
    const QString u = census2007Base();
    const QString from = u + QLatin1Char('\\') + fromName;
    if (!win::DirectoryExists(u) || !win::DirectoryExists(from)) return;
    const QString to = u + QLatin1Char('\\') + toName;
    makeFolder(to);
    makeFolder(to + QStringLiteral("\\Censo 2007"));
    for (const QString& area : AreaNames()) {
        if (!everyGroup && !win::FileExists(census2007File(from, area, QStringLiteral(".txt")))) continue;
        for (const QString& ending : kEndings)
            moveFile(census2007File(from, area, ending), census2007File(to, area, ending));
    }
    removeIfEmpty(from + QStringLiteral("\\Censo 2007"));
    removeIfEmpty(from);
}

} // namespace

const QStringList& AreaNames()
{
    static const QStringList names = {QStringLiteral("Acre"),           QStringLiteral("Alagoas"),
                                      QStringLiteral("Amapa"),          QStringLiteral("Amazonas"),
                                      QStringLiteral("Bahia"),          QStringLiteral("Brasilmunicipio"),
                                      QStringLiteral("Ceara"),          QStringLiteral("DistritoFederal"),
                                      QStringLiteral("EspiritoSanto"),  QStringLiteral("Goias"),
                                      QStringLiteral("Maranhao"),       QStringLiteral("MatoGrosso"),
                                      QStringLiteral("MatoGrossoSul"),  QStringLiteral("MinasGerais"),
                                      QStringLiteral("Para"),           QStringLiteral("Paraiba"),
                                      QStringLiteral("Parana"),         QStringLiteral("Pernambuco"),
                                      QStringLiteral("Piaui"),          QStringLiteral("RioJaneiro"),
                                      QStringLiteral("RioGrandeNorte"), QStringLiteral("RioGrandeSul"),
                                      QStringLiteral("Rondonia"),       QStringLiteral("Roraima"),
                                      QStringLiteral("SantaCatarina"),  QStringLiteral("SaoPaulo"),
                                      QStringLiteral("Sergipe"),        QStringLiteral("Tocantins"),
                                      QStringLiteral("Brasil"),         QStringLiteral("Unidadefederacao")};
    return names;
}

// Every group moves, the national ones too: the exit moves all of them
// back, and a group left behind would keep the old folder in place.
void FixSubareaFolder() { moveSubareaGroups(QStringLiteral("suabarea"), QStringLiteral("Subarea"), true); }

void RestoreSubareaFolder()
{
    moveSubareaGroups(QStringLiteral("subarea"), QStringLiteral("Suabarea"), false);
}

void MigrateSynopsis2010()
{
    const QString s = synopsisBase();
    const QString oldDir = s + QStringLiteral("\\Sinopse - Resultados Preliminares Universo");
    const QString newDir = s + QStringLiteral("\\Sinopse");
    if (!win::DirectoryExists(oldDir)) return;
    makeFolder(newDir);
    for (const QString& area : AreaNames()) {
        if (!win::FileExists(synopsisFile(oldDir, area, QStringLiteral(".txt")))) continue;
        for (const QString& ending : kEndings) {
            const QString a = synopsisFile(oldDir, area, ending), b = synopsisFile(newDir, area, ending);
            if (!win::FileExists(a)) continue;
            if (!win::FileExists(b))
                win::RenameFile(a, b);
            else if (sameContent(a, b))
                win::DeleteFile(a); // the new folder has this very file already
        }
    }
    removeIfEmpty(oldDir);
}

} // namespace census
