/*
 * Locates the media folder of a profile key, splits history files into lines and opens PDF
 * documents. FindProfileFolder tries the program's folder before the CD-ROM drive and returns an
 * empty text when neither has the folder. It checks the key first, because ProfileFolderUnder
 * joins it into the path unchecked.
 */
#include "common/ProfileMedia.h"

#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/Waits.h"

#include <win/files.h>
#include <win/launcher.h>
#include <win/path.h>
#include <win/text.h>

namespace census {

namespace {

constexpr int kHistoryLineLength = 250;

const char* folderOf(ProfileMedia kind)
{
    switch (kind) {
    case ProfileMedia::Photos: return "Fotos";
    case ProfileMedia::Videos: return "Video";
    case ProfileMedia::History: return "Historico";
    case ProfileMedia::Map: return "Mme";
    }
    return "";
}

} // namespace

// The key has to be a single folder name. Separators, a colon, "." or ".." would lead the path out
// of the media folder, and a blank key would name no profile.
bool IsSafeProfileKey(const QString& key)
{
    if (key.trimmed().isEmpty() || key == QLatin1String(".") || key == QLatin1String("..")) return false;
    return !key.contains(QLatin1Char('/')) && !key.contains(QLatin1Char('\\')) &&
           !key.contains(QLatin1Char(':'));
}

// `root` comes without a closing backslash: "D:" with Photos and key 35 gives D:\Perfil\Fotos\35.
QString ProfileFolderUnder(const QString& root, ProfileMedia kind, const QString& key)
{
    return root + QStringLiteral("\\Perfil\\") + QString::fromLatin1(folderOf(kind)) + QLatin1Char('\\') +
           key;
}

QString FindProfileFolder(ProfileMedia kind, const QString& key)
{
    if (!IsSafeProfileKey(key)) return {};
    const QString local = ProfileFolderUnder(AppDir, kind, key);
    if (win::DirectoryExists(local)) return local;
    const QChar cd = FindCdromDrive();
    if (cd.isNull()) return {};
    const QString onCd = ProfileFolderUnder(QString(cd) + QLatin1Char(':'), kind, key);
    return win::DirectoryExists(onCd) ? onCd : QString();
}

QStringList HistoryLines(const QByteArray& bytes)
{
    QStringList lines;
    QList<QByteArray> raw = bytes.split('\n');
    // A closing newline leaves an empty last piece, which is not a line. Blank lines before it are
    // kept.
    if (raw.size() > 1 && raw.back().isEmpty()) raw.removeLast();
    for (QByteArray& line : raw) {
        if (line.endsWith('\r')) line.chop(1);
        lines << win::fromCp1252(line).left(kHistoryLineLength);
    }
    return lines;
}

// PdfReaderPath goes before the environment variable; with both empty, the launcher's open() is
// used. True means only that a program started.
bool OpenPdfDocument(const QString& file)
{
    const QString reader =
        PdfReaderPath.isEmpty() ? qEnvironmentVariable("VIRDANTEX_PDF_READER") : PdfReaderPath;
    const QString path = win::resolvePath(file);
    const win::LaunchResult r =
        reader.isEmpty() ? win::launcher().open(path) : win::launcher().start(reader, {path});
    return r.started;
}

} // namespace census
