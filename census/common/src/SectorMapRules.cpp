/*
 * Finds the CD-ROM that holds a sector's map and builds the message and the folder that lead to
 * it.
 */
#include "common/SectorMapRules.h"

namespace census {

QString SectorDiscNumber(const QList<SectorDisc>& discs, const QString& code)
{
    const QString municipality = code.left(7);
    // Codes compare as text with both ends included, so code and bounds need equal lengths to
    // follow numeric order.
    for (const SectorDisc& d : discs)
        if (d.municipality == municipality && d.firstCode <= code && code <= d.lastCode) return d.disc;
    return QStringLiteral("1");
}

QString SectorDiscMessage(const QString& municipality, const QString& disc)
{
    return QStringLiteral("O CD_ROM que contém o Mapa do setor censitário solicidato do município ") +
           municipality + QStringLiteral(" é o de número ") + disc +
           QStringLiteral(" insira o CD_ROM na unidade.");
}

QString SectorPdfFolder(const QString& drive, const QString& municipality)
{
    return drive.left(2) + QStringLiteral("\\pdf\\") + municipality;
}

// Drive A in either case gives 1, other letters 0.
int FirstSectorMapDrive(QChar removableDrive) { return removableDrive.toUpper() == QLatin1Char('A') ? 1 : 0; }

} // namespace census
