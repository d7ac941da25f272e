/*
 * Chooses the web page for a numeric area code: country, state or municipality, told apart by
 * which digits are zero. ProfilePageAddress checks the code first, so only digits reach an
 * address, and takes the address beginnings from its caller.
 */
#include "common/WebAddresses.h"

#include <algorithm>
#include <iterator>

namespace census {

namespace {

struct StateCode {
    const char* code;
    const char* abbreviation;
};
const StateCode kStates[] = {
    {"11", "ro"}, {"12", "ac"}, {"13", "am"}, {"14", "rr"}, {"15", "pa"}, {"16", "ap"}, {"17", "to"},
    {"21", "ma"}, {"22", "pi"}, {"23", "ce"}, {"24", "rn"}, {"25", "pb"}, {"26", "pe"}, {"27", "al"},
    {"28", "se"}, {"29", "ba"}, {"31", "mg"}, {"32", "es"}, {"33", "rj"}, {"35", "sp"}, {"41", "pr"},
    {"42", "sc"}, {"43", "rs"}, {"50", "ms"}, {"51", "mt"}, {"52", "go"}, {"53", "df"},
};

} // namespace

QString StateAbbreviation(const QString& code)
{
    // Only the first two characters count, so "3550308" gives "sp"; an unlisted pair gives an
    // empty text.
    const QString pair = code.left(2);
    const auto it = std::find_if(std::begin(kStates), std::end(kStates),
                                 [&](const StateCode& s) { return pair == QLatin1String(s.code); });
    return it == std::end(kStates) ? QString() : QString::fromLatin1(it->abbreviation);
}

bool IsDigitCode(const QString& code)
{
    return !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QString ProfilePageAddress(const QString& code, const WebAddresses& addresses)
{
    if (!IsDigitCode(code)) return {};
    const QString s7 = code.left(7);
    // Tested before the state, because a code of zeros would pass that test as well.
    if (s7 == QLatin1String("0000000") || code.left(6) == QLatin1String("000000"))
        return addresses.CountryPageAddress;
    // "3500000" and the six-digit "350000" both lead to the state page; "3550308" goes on to the
    // municipality.
    if (code.mid(2, 5) == QLatin1String("00000") || code.mid(2, 4) == QLatin1String("0000"))
        return addresses.StatePageAddress + StateAbbreviation(code);
    return addresses.MunicipalityPageAddress + s7;
}

} // namespace census
