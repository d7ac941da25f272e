// The rules of the roads out of the program: the profile page of a code,
// the area KML bytes, the disc of a sector map.
#include "fixture.h"

#include "common/AreaKml.h"
#include "common/SectorMapRules.h"
#include "common/WebAddresses.h"

#include <gtest/gtest.h>

namespace census::test {
namespace {

// One row of the profile page table. The name ends up in the generated test's name, so it has to
// be unique in the suite and made only of letters and digits.
struct PageCase {
    const char* name;
    const char* code;
    const char* address; // empty: refused
};
// GoogleTest finds this overload through the namespace of the argument and prints the name on a
// failure; without it the struct would be dumped as raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ProfilePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ProfilePage, ByTheCode)
{
    // The addresses are set here so that the expected strings don't depend on the defaults. Two of
    // them end in an equals sign because the state letters or the code are appended with nothing
    // in between; the country address is used as it stands.
    WebAddresses a;
    a.CountryPageAddress = QStringLiteral("https://example.org/pais");
    a.StatePageAddress = QStringLiteral("https://example.org/uf?sigla=");
    a.MunicipalityPageAddress = QStringLiteral("https://example.org/mun?codmun=");
    EXPECT_EQ(ProfilePageAddress(QString::fromLatin1(GetParam().code), a),
              QString::fromLatin1(GetParam().address));
}

// Six leading zeros select the country whatever the seventh digit is. A seven-digit code with
// zeros in places three to six goes to its state: 3500007 gives 35 and so "sp", while the unknown
// pair 34 leaves the address with nothing after the equals sign. A bare 53 is too short for that
// road and is passed on as a municipality code. Longer codes lose all but their first seven
// digits, and one character that is not a digit empties the result.
INSTANTIATE_TEST_SUITE_P(
    Codes, ProfilePage,
    ::testing::Values(PageCase{"Country", "0000000", "https://example.org/pais"},
                      PageCase{"CountryBySixZeros", "0000009", "https://example.org/pais"},
                      PageCase{"SaoPauloState", "3500000", "https://example.org/uf?sigla=sp"},
                      PageCase{"StateWhateverTheSeventh", "3500007", "https://example.org/uf?sigla=sp"},
                      PageCase{"StateOfTwoDigits", "53", "https://example.org/mun?codmun=53"},
                      PageCase{"UnknownStatePair", "3400000", "https://example.org/uf?sigla="},
                      PageCase{"Municipality", "4314902", "https://example.org/mun?codmun=4314902"},
                      PageCase{"SectorCutToSeven", "431490205000001",
                               "https://example.org/mun?codmun=4314902"},
                      PageCase{"NotDigits", "43149/2", ""}, PageCase{"Empty", "", ""},
                      PageCase{"FileAddress", "file:43", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfilePageSettings, TheDefaultsAreWebAddressesUnderExampleOrg)
{
    const WebAddresses a;
    for (const QString& s : {a.CountryPageAddress, a.StatePageAddress, a.MunicipalityPageAddress,
                             a.UpdatePageAddress, a.UpdateFolderAddress}) {
        EXPECT_TRUE(s.startsWith(QLatin1String("https://"))) << s.toStdString();
        EXPECT_TRUE(s.contains(QLatin1String("example.org/"))) << s.toStdString();
    }
    // The value is appended directly, so a default that lost its parameter name or equals sign
    // would give a broken address.
    EXPECT_TRUE(a.StatePageAddress.endsWith(QLatin1String("sigla=")));
    EXPECT_TRUE(a.MunicipalityPageAddress.endsWith(QLatin1String("codmun=")));
}

struct NumberCase {
    const char* name;
    double value;
    const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class KmlNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(KmlNumber, WrittenAsTheFormat) { EXPECT_EQ(KmlCoordinate(GetParam().value), GetParam().text); }

// The whole part is padded to two digits, with the sign in front of the padding, and five decimals
// follow. Rounding has to come before both choices: 9.999996 becomes 10.00000 with no extra zero,
// and -0.000001 becomes zero and loses its minus sign.
INSTANTIATE_TEST_SUITE_P(Values, KmlNumber,
                         ::testing::Values(NumberCase{"NegativeOneDigit", -5.5, "-05.50000"},
                                           NumberCase{"RoundedToFiveDecimals", -43.123456, "-43.12346"},
                                           NumberCase{"Positive", 7.25, "07.25000"},
                                           NumberCase{"ThreeDigits", -123.4, "-123.40000"},
                                           NumberCase{"Zero", 0.0, "00.00000"},
                                           NumberCase{"TinyNegativeIsZero", -0.000001, "00.00000"},
                                           NumberCase{"CarryIntoTheWholePart", 9.999996, "10.00000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AreaKmlFile, CornersAfterEachCoordinatesLineInRingOrder)
{
    // The template mixes both line endings and leaves its last line open. Only its second line
    // begins with the tag; the closing tag, the tag after Polygon and the one after a blank must
    // not draw a ring.
    const QByteArray tpl = "<kml>\r\n<coordinates>\r\n</coordinates>\n<Polygon><coordinates>x\n"
                           " <coordinates>\n</kml>";
    // From the values a, b, c, d the corners run (a,b), (c,b), (c,d), (a,d), and the first is
    // repeated to close the ring, hence five lines.
    const QByteArray ring = "-05.50000,-43.12346\r\n"
                            "-04.00000,-43.12346\r\n"
                            "-04.00000,-44.00000\r\n"
                            "-05.50000,-44.00000\r\n"
                            "-05.50000,-43.12346\r\n";
    // Each line comes out with a carriage return and line feed, even the last one, which had no
    // ending in the template.
    const QByteArray expected = "<kml>\r\n<coordinates>\r\n" + ring +
                                "</coordinates>\r\n<Polygon><coordinates>x\r\n"
                                " <coordinates>\r\n</kml>\r\n";
    EXPECT_EQ(AreaKmlBytes(tpl, {-5.5, -43.123456, -4.0, -44.0}), expected);
    // Two lines that begin with the tag get the ring twice.
    const QByteArray two = AreaKmlBytes("<coordinates>\n<coordinates>\n", {-5.5, -43.123456, -4.0, -44.0});
    EXPECT_EQ(two, "<coordinates>\r\n" + ring + "<coordinates>\r\n" + ring);
    // Without the tag: the template's lines only.
    EXPECT_EQ(AreaKmlBytes("<a>\n<b/>\n", {1, 2, 3, 4}), QByteArray("<a>\r\n<b/>\r\n"));
    EXPECT_EQ(AreaKmlBaseName(QStringLiteral("4314902")), QStringLiteral("4314902_pontos_2007"));
}

TEST(SectorMapDisc, TheFirstRangeOfTheMunicipalityHoldingTheCode)
{
    // Each row holds a municipality, the first and last code of a range, and the disc. The third
    // row's range is wide when read as text, but belongs to another municipality, so it must not
    // answer for codes that begin with 4314902.
    const QList<SectorDisc> discs = {
        {QStringLiteral("4314902"), QStringLiteral("431490205000001"), QStringLiteral("431490205000100"),
         QStringLiteral("3")},
        {QStringLiteral("4314902"), QStringLiteral("431490205000101"), QStringLiteral("431490205000999"),
         QStringLiteral("4")},
        {QStringLiteral("4305108"), QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("7")}};
    EXPECT_EQ(SectorDiscNumber(discs, QStringLiteral("431490205000050")), QStringLiteral("3"));
    // This code is the lower bound of the second range, so the bounds belong to the range.
    EXPECT_EQ(SectorDiscNumber(discs, QStringLiteral("431490205000101")), QStringLiteral("4"));
    // The code lies past both ranges of its municipality and falls back to disc 1, as does a
    // search in an empty list.
    EXPECT_EQ(SectorDiscNumber(discs, QStringLiteral("431490299999999")), QStringLiteral("1"));
    EXPECT_EQ(SectorDiscNumber({}, QStringLiteral("4314902")), QStringLiteral("1"));
    EXPECT_EQ(
        SectorDiscMessage(QStringLiteral("4314902"), QStringLiteral("3")),
        QStringLiteral("O CD_ROM que contém o Mapa do setor censitário solicidato do município 4314902 é o "
                       "de número 3 insira o CD_ROM na unidade."));
    // Only the drive letter and colon are kept from the entry; the bracketed label is dropped
    // before the folder is built.
    EXPECT_EQ(SectorPdfFolder(QStringLiteral("e: [cd]"), QStringLiteral("4314902")),
              QStringLiteral("e:\\pdf\\4314902"));
    EXPECT_EQ(FirstSectorMapDrive(QLatin1Char('A')), 1);
    EXPECT_EQ(FirstSectorMapDrive(QLatin1Char('e')), 0);
    EXPECT_EQ(FirstSectorMapDrive(QChar()), 0);
}

} // namespace
} // namespace census::test
