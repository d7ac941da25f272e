// The census program's text files and its painted KML, through the rules
// of census/common.
#include "fuzz/entries.h"

#include "scratch.h"
#include "xml_check.h"

#include <common/ComparisonRules.h>
#include <common/KeywordSearch.h>
#include <common/KmlRestyle.h>
#include <common/PaintedKmlRules.h>
#include <common/ProfileMedia.h>
#include <common/VariableCatalogue.h>

namespace vfuzz {

namespace {

using namespace census;

// The kinds of text file, by the input's first byte.
enum class TextKind { Catalogue, VariableList, Notes, History, GroupList, YearCodes, Count };

void readCatalogue(const QList<QByteArray>& lines)
{
    // Made once, as the same fixed words are searched for in every line.
    const KeywordQuery query = MakeKeywordQuery(QStringLiteral("populacao residente"));
    for (const QByteArray& line : lines) {
        const CatalogueRow row = ParseCatalogueLine(line);
        (void)TableNamesOf(row.tableFile);
        (void)DescriptionMatches(CatalogueSearchText(line), query);
    }
}

void readVariableList(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) {
        const ComparisonVariable v = ParseVariableListLine(line);
        (void)ComparisonNamesOf(v.noteFile);
    }
}

// These rules take the whole list of lines, not one line at a time. The routing runs with its flag
// both ways, so one input covers both.
void readNotes(const QList<QByteArray>& lines)
{
    (void)VariableNoteLines(lines);
    (void)ComparisonSourceText(lines);
    (void)RouteSourceNotes(lines, true);
    (void)RouteSourceNotes(lines, false);
}

void readGroupList(const QList<QByteArray>& lines)
{
    // The stem comes from a fixed level name, so only the lines vary with the input.
    const QString stem = LevelStemOf(QStringLiteral("municipio07"));
    int row = 0;
    for (const QByteArray& line : lines) {
        // Latin-1 gives every byte a character, so no line can fail to decode.
        const QString text = QString::fromLatin1(line);
        (void)GroupMemberName(text, stem);
        (void)GroupFallbackQuery(GroupCodeOf(text));
        (void)HoverPanelFor(text, row++, 10, 20);
    }
}

void readYearCodes(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) (void)YearCodeOf(QString::fromLatin1(line));
}

} // namespace

Outcome readCensusText(std::string_view bytes)
{
    const int kinds = int(TextKind::Count);
    // The remainder maps any byte to one of the six kinds: 'A' is 65, and 65 % 6 is 5, the year
    // codes. The cast to unsigned char keeps bytes above 127 from giving a negative remainder.
    const TextKind kind =
        bytes.empty() ? TextKind::Catalogue : TextKind(static_cast<unsigned char>(bytes[0]) % kinds);
    if (!bytes.empty()) bytes.remove_prefix(1);
    const std::string path = scratchFolder("census-text") + "/file.txt";
    if (!writeFile(path, bytes)) return Outcome::refused("cannot write the scratch file");
    const std::optional<QList<QByteArray>> lines = ReadTextLines(QString::fromStdString(path));
    if (!lines) return Outcome::refused("the file cannot be read");
    switch (kind) {
    case TextKind::Catalogue: readCatalogue(*lines); break;
    case TextKind::VariableList: readVariableList(*lines); break;
    case TextKind::Notes: readNotes(*lines); break;
    // History is parsed from the raw bytes and not from the split lines, though the file must
    // still have been read above.
    case TextKind::History: (void)HistoryLines(QByteArray(bytes.data(), qsizetype(bytes.size()))); break;
    case TextKind::GroupList: readGroupList(*lines); break;
    // Count never comes out of the remainder; it is listed so that the switch names each value of
    // the enum.
    case TextKind::YearCodes:
    case TextKind::Count: readYearCodes(*lines); break;
    }
    // The rules' results are dropped, so any input that reaches the switch is accepted.
    return Outcome::ok();
}

Outcome paintKml(std::string_view bytes)
{
    constexpr size_t kOptionBytes = 3;
    // Checked first, because the two alpha digits and the outline byte are read below without
    // further tests of the length.
    if (bytes.size() < kOptionBytes) return Outcome::refused("no options");
    KmlRestyleOptions options;
    options.alpha = QByteArray(bytes.data(), 2);
    // The program paints only with alpha digits that the viewer menu sets.
    if (!IsKmlAlpha(options.alpha)) return Outcome::refused("not an alpha of the viewer menu");
    // Only the lowest bit counts: '1' (49) turns the outline on, '0' (48) leaves it off.
    options.outline = bytes[2] & 1;
    // The colour text a unit code names (most name none: white).
    options.colourOf = [](const QString& code) { return KmlColourDigits(code); };
    // Must follow the reading of the options, since afterwards index 0 is the first byte of the
    // KML.
    bytes.remove_prefix(kOptionBytes);
    const KmlRestyleResult painted = RestyleKml(QByteArray(bytes.data(), qsizetype(bytes.size())), options);
    // A KML the painter declines is a refusal of the input. Once it has answered ok, malformed
    // output is its own fault and is reported as such below.
    if (!painted.ok) return Outcome::refused(painted.error.toStdString());
    const std::string malformed =
        xmlMalformation(std::string_view(painted.kml.constData(), size_t(painted.kml.size())));
    if (!malformed.empty()) return Outcome::faulty("the painted KML is not well-formed: " + malformed);
    return Outcome::ok();
}

} // namespace vfuzz
