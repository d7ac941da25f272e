// Where a municipality's profile media are and how they are read: photos,
// videos, the history text and the statistical municipal map, in folders
// named by the item's key under "Perfil" of the application folder or of
// the first CD-ROM drive; the PDF reader that opens the map.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace census {

enum class ProfileMedia { Photos, Videos, History, Map };

// A key that names a folder of its own: not empty, no separator, not "." or
// "..".
bool IsSafeProfileKey(const QString& key);
// The media folder below a root: root + "\Perfil\Fotos\" + key (and
// "Video", "Historico", "Mme"); never cut to a length.
QString ProfileFolderUnder(const QString& root, ProfileMedia kind, const QString& key);
// The folder that holds the media: under the application folder, else on
// the first CD-ROM drive; empty when neither has it (or the key is unsafe).
QString FindProfileFolder(ProfileMedia kind, const QString& key);
// The lines of a history file (Windows-1252), each cut to 250 characters.
QStringList HistoryLines(const QByteArray& bytes);

// Opens a PDF document: with the reader setting `PdfReaderPath` (else the
// environment's VIRDANTEX_PDF_READER) that program gets the file as its
// argument; without one the desktop's opener opens it. False when nothing
// could be started.
bool OpenPdfDocument(const QString& file);

} // namespace census
