// The addresses of the institute's web pages that the program opens: the
// profile pages of the country, a state and a municipality (clicked on the
// map) and the two update pages. They are settings; the defaults stand under
// the reserved example.org domain.
#pragma once
#include <QString>

namespace census {

struct WebAddresses {
    // Used unchanged.
    QString CountryPageAddress = QStringLiteral("https://www.example.org/perfil/pais.php");
    // Ends in "sigla=": the state's two-letter abbreviation is appended.
    QString StatePageAddress = QStringLiteral("https://www.example.org/perfil/uf.php?sigla=");
    // Ends in "codmun=": the municipality code is appended.
    QString MunicipalityPageAddress = QStringLiteral("https://www.example.org/perfil/municipio.php?codmun=");
    // The remote-update listing page (the default text of TForm43.Edit2).
    QString UpdatePageAddress = QStringLiteral("https://www.example.org/virdantex/atualizacao.html");
    // The automatic-update folder opened by "Conectar Internet".
    QString UpdateFolderAddress = QStringLiteral("https://www.example.org/virdantex/atualizacao/");
};

// The program's settings in force.
inline WebAddresses webAddresses;

inline constinit QString& UpdatePageAddress = webAddresses.UpdatePageAddress;
inline constinit QString& UpdateFolderAddress = webAddresses.UpdateFolderAddress;

// The two-letter abbreviation of the state whose code begins the item code
// ("35" -> "sp"); empty for any other pair.
QString StateAbbreviation(const QString& code);

// Is `code` a non-empty run of the digits 0-9?
bool IsDigitCode(const QString& code);

// The profile page of a clicked item: the country page for "0000000" (or
// characters 1-6 "000000"), the state page with the abbreviation when
// characters 3-7 are "00000" or characters 3-6 "0000", else the
// municipality page with characters 1-7. Empty for a code that is not all
// digits.
QString ProfilePageAddress(const QString& code, const WebAddresses& addresses);

} // namespace census
