// Where a census sector's PDF map is: the disc number from the disc table
// "numcd.dbf" and the message that asks for that disc.
#pragma once
#include <QList>
#include <QString>

namespace census {

// One record of "numcd.dbf": the municipality (7 characters), the lowest
// and highest item code whose maps are on the disc, and its number.
struct SectorDisc {
    QString municipality;
    QString firstCode;
    QString lastCode;
    QString disc;
};

// The disc of the first record of the municipality (the code's first 7
// characters) whose range holds `code` (text comparison); "1" when none.
QString SectorDiscNumber(const QList<SectorDisc>& discs, const QString& code);

// "O CD_ROM que contém o Mapa do setor censitário solicidato do município "
// + municipality + " é o de número " + disc + " insira o CD_ROM na unidade."
QString SectorDiscMessage(const QString& municipality, const QString& disc);

// The folder of a municipality's maps below a drive ("D:" -> "D:\pdf\<m>").
QString SectorPdfFolder(const QString& drive, const QString& municipality);

// The index of the first drive entry searched: the second when the first
// removable drive is "A" (the floppy drive, listed first), else the first.
int FirstSectorMapDrive(QChar removableDrive);

} // namespace census
