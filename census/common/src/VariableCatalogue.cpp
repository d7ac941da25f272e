/*
 * Reads the fixed-column text files of the variable catalogue and derives file names, search texts
 * and panel positions from their lines. ReadTextLines gives raw byte lines without line ends, the
 * form that ParseCatalogueLine, CatalogueSearchText and RouteSourceNotes take and cut by column.
 * The naming functions work on text alone and do not check that a file exists; only
 * DataThenAppFile looks on disk. Columns and string positions are fixed by the file layouts, so
 * changing one means changing the data as well.
 */
#include "common/VariableCatalogue.h"

#include "common/FileNameState.h"
#include "common/FolderPath.h"
#include "common/FolderState.h"

#include <win/files.h>
#include <win/path.h>
#include <win/text.h>

#include <QFile>

namespace census {

namespace {

constexpr int kNoteLineWidth = 250;
constexpr int kMemberNameWidth = 35;
constexpr int kHoverPixelsPerCharacter = 6;
constexpr int kHoverRowStep = 19;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

CatalogueRow ParseCatalogueLine(const QByteArray& line)
{
    return {win::column(line, 1, 199), win::column(line, 200, 35), win::column(line, 240, 3),
            win::column(line, 243, 1), win::column(line, 244, 1)};
}

QString CatalogueSearchText(const QByteArray& line) { return win::column(line, 1, 200); }

// Gives no value when the file cannot be opened, but an empty file gives one empty line.
std::optional<QList<QByteArray>> ReadTextLines(const QString& path)
{
    QFile f(win::resolvePath(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QList<QByteArray> lines = f.readAll().split('\n');
    // The text "a\nb\n" splits into a, b and an empty piece; that last piece is only the end of
    // line b.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

// The data folder wins when both folders have the file; the result is empty when neither has.
QString DataThenAppFile(const QString& name)
{
    const QString inData = InFolder(DataDir, name);
    if (win::FileExists(inData)) return inData;
    const QString inApp = InFolder(AppDir, name);
    if (win::FileExists(inApp)) return inApp;
    return QString();
}

QString CatalogueFile() { return DataThenAppFile(VarTable + QStringLiteral(".txt")); }

QString LevelStemOf(const QString& level)
{
    const qsizetype n = level.size();
    // Cuts a two-character ending: "abc02" gives "abc", while "abc00" and "abc91" stay whole
    // because their last digit is outside 2 to 9. In "ab102" the third character from the end is a
    // digit, so it stays whole too. The character before the last is not checked.
    if (n >= 3 && level[n - 1] >= QLatin1Char('2') && level[n - 1] <= QLatin1Char('9') &&
        !isDigit(level[n - 3]))
        return level.left(n - 2);
    return level;
}

QString GroupMemberName(const QString& membershipLine, const QString& stem)
{
    const QString year = membershipLine.mid(3, 2);
    // From "00191 Foo" and the stem "mu" comes "Foo_mu91.txt"; with year 00 it would be
    // "Foo_mu.txt".
    QString name = membershipLine.mid(6) + QLatin1Char('_') + stem +
                   (year == QLatin1String("00") ? QString() : year) + QStringLiteral(".txt");
    // Exactly 35 characters: short names are padded with blanks and longer ones are cut, extension
    // included.
    return name.leftJustified(kMemberNameWidth, QLatin1Char(' '), true);
}

std::optional<QString> GroupFallbackQuery(const QString& code)
{
    static const struct {
        const char* code;
        const char* query;
    } kFallbacks[] = {{"002", "pessoa"},   {"003", "educação"}, {"004", "Participação Política"},
                      {"005", "saúde"},    {"006", "Agro"},     {"007", "Empresa"},
                      {"008", "Finanças"}, {"009", "registro"}, {"010", "Instituições Financeiras"},
                      {"011", "veículos"}};
    for (const auto& f : kFallbacks)
        if (code == QLatin1String(f.code)) return QString::fromUtf8(f.query);
    return std::nullopt;
}

HoverPanel HoverPanelFor(const QString& rowText, int visibleRow, int listLeft, int listTop, int listWidth,
                         int fontSize, HoverMeasure measure)
{
    HoverPanel p;
    p.top = listTop + visibleRow * kHoverRowStep + 2;
    p.left = listLeft + 2;
    p.caption = rowText.left(199);
    // Trailing blanks stay in the caption but do not count towards its width.
    qsizetype last = p.caption.size();
    while (last > 0 && p.caption[last - 1] == QLatin1Char(' ')) --last;
    const int designWidth = kHoverPixelsPerCharacter * int(last);
    p.width = fontSize > kDesignFontSize ? designWidth * fontSize / kDesignFontSize : designWidth;
    // The panel shows only for text wider than the list. The measure chooses whether the width
    // enlarged for the font or the plain design width is compared; p.width is the enlarged one
    // either way.
    p.visible = !p.caption.isEmpty() && (measure == HoverMeasure::Shown ? p.width : designWidth) > listWidth;
    return p;
}

bool IsPlainFileName(const QString& name)
{
    // Two dots are refused anywhere, so "a..b" is not accepted either.
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QLatin1String(".."));
}

std::optional<TableNames> TableNamesOf(const QString& tableFile)
{
    QString name = tableFile;
    while (!name.isEmpty() && name.back() == QLatin1Char(' ')) name.chop(1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Refuses names without a dot and those with nothing before it, such as ".dbf". Only the last
    // extension goes: "a.b.txt" has the base "a.b".
    if (dot <= 0 || !IsPlainFileName(name)) return std::nullopt;
    return MainTableNames(name.left(dot));
}

TableNames MainTableNames(const QString& levelBase)
{
    return {levelBase, levelBase + QStringLiteral(".dbf"),
            QStringLiteral("\\") + levelBase + QStringLiteral(".txt"),
            QStringLiteral("\\") + levelBase + QStringLiteral(".fonte.txt")};
}

SourceNotes RouteSourceNotes(const QList<QByteArray>& lines, bool withRemarks)
{
    SourceNotes notes;
    for (const QByteArray& line : lines) {
        const QString text = win::column(line, 2, kNoteLineWidth - 1);
        if (line.startsWith('1')) {
            notes.sources << text;
        } else if (withRemarks && line.startsWith('3')) {
            // A later remark replaces an earlier one, whereas sources add up.
            notes.remark = text;
        } else {
            // The first line of any other kind, an empty one included, becomes the note and ends
            // the reading. Without remarks, a line starting with 3 does so too.
            notes.note = text;
            break;
        }
    }
    return notes;
}

QString YearCodeOf(const QString& yearEntry)
{
    // The code is at positions 28 and 29, counted from 0; a shorter entry gives an empty code, as
    // "00" does.
    const QString code = yearEntry.mid(28, 2);
    return code == QLatin1String("00") ? QString() : code;
}

} // namespace census
