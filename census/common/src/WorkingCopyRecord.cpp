/*
 * Keeps the text record of files that running instances have written, so that leftovers of ended
 * runs can be told from files still in use. A line holds an owner (pid, start value and, where
 * known, boot id) and a relative path. ParseCopyRecord turns the bytes into lines, WithCopy adds
 * or drops one, FormatCopyRecord turns them back into bytes, and PlanCopySweep and
 * HeldByAnotherRun decide by owner. All of it works on values in memory: file access and finding
 * out whether a run is alive are left to the caller.
 */
#include "common/WorkingCopyRecord.h"

#include <algorithm>

namespace census {

namespace {

constexpr int kMaxNameLength = 255;
const char* const kCopyKinds[] = {".kml", ".shp", ".shx", ".dbf"};

constexpr int kMaxPathLength = 4096;
const QLatin1String kTemporaryStart(".~");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A name of one folder entry: no separators, drive, control characters;
// not "." or "..".
bool isPlainName(const QString& name)
{
    // size() counts UTF-16 units, so this limit is not one of bytes.
    if (name.isEmpty() || name.size() > kMaxNameLength) return false;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Tab and newline lie below the space character, so refusing them here also keeps a name from
    // breaking the record's tab-separated lines.
    for (const QChar c : name)
        if (c < QLatin1Char(' ') || c == QChar(0x7F) || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':'))
            return false;
    return true;
}

bool isTokenCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// A boot's text: 36 characters, the dashes at these places.
constexpr int kBootIdLength = 36;
constexpr int kBootIdDashes[] = {8, 13, 18, 23};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

bool IsBootId(const QByteArray& text)
{
    // The length is settled first, so that the indexes below stay in range.
    if (text.size() != kBootIdLength) return false;
    for (int i = 0; i < kBootIdLength; ++i) {
        const bool dash =
            std::find(std::begin(kBootIdDashes), std::end(kBootIdDashes), i) != std::end(kBootIdDashes);
        if (dash ? text[i] != '-' : !isHexDigit(text[i])) return false;
    }
    return true;
}

QByteArray FormatCopyOwner(const CopyOwner& owner)
{
    QByteArray text = QByteArray::number(owner.pid) + '\t' + QByteArray::number(owner.started);
    // An unknown boot is left out, not written empty: pid 42 with start 900 gives 42, a tab and
    // 900, the two-field form that ParseCopyOwner accepts.
    if (!owner.boot.isEmpty()) text += '\t' + owner.boot;
    return text;
}

std::optional<CopyOwner> ParseCopyOwner(const QList<QByteArray>& fields)
{
    if (fields.size() != 2 && fields.size() != 3) return std::nullopt;
    bool pidOk = false, startOk = false;
    CopyOwner owner{fields[0].toLongLong(&pidOk), fields[1].toULongLong(&startOk), {}};
    if (!pidOk || !startOk || owner.pid <= 0) return std::nullopt;
    if (fields.size() == 3) {
        if (!IsBootId(fields[2])) return std::nullopt;
        owner.boot = fields[2];
    }
    return owner;
}

bool RecordedRunStillRuns(const CopyOwner& recorded, quint64 startedNow, const QByteArray& bootNow)
{
    // The system can give a pid to a new process, so the start value must match too; a current
    // value of 0 counts as not running.
    if (startedNow == 0 || startedNow != recorded.started) return false;
    // Both boots known and another: the machine started again since.
    return recorded.boot.isEmpty() || bootNow.isEmpty() || recorded.boot == bootNow;
}

QString TemporaryNameFor(const QString& name, const QString& token)
{
    return kTemporaryStart + token + QLatin1Char('~') + name;
}

bool IsTemporaryName(const QString& name)
{
    // Index prefix - 1 is the second tilde, after the two characters of ".~" and the token. At
    // least one character must follow it.
    const qsizetype prefix = kTemporaryStart.size() + kTemporaryTokenLength + 1;
    if (!name.startsWith(kTemporaryStart) || name.size() <= prefix || name.at(prefix - 1) != QLatin1Char('~'))
        return false;
    for (qsizetype i = kTemporaryStart.size(); i < prefix - 1; ++i)
        if (!isTokenCharacter(name.at(i))) return false;
    // The whole name is checked as well, so the added prefix counts toward the length limit.
    return isPlainName(name) && isPlainName(name.mid(prefix));
}

bool IsRecordablePath(const QString& path)
{
    if (path.isEmpty() || path.size() > kMaxPathLength) return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    // A leading or doubled slash gives an empty part, which isPlainName refuses as it does "..":
    // "/a/x.shp" and "a/../x.shp" both fail.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (!isPlainName(parts[i])) return false;
    return IsRecordableCopyName(parts.back()) || IsTemporaryName(parts.back());
}

bool IsRecordableCopyName(const QString& name)
{
    if (!isPlainName(name)) return false;
    if (name.startsWith(QLatin1Char('.'))) return false; // hidden
    return std::any_of(std::begin(kCopyKinds), std::end(kCopyKinds), [&](const char* kind) {
        return name.endsWith(QLatin1String(kind), Qt::CaseInsensitive) && name.size() > int(qstrlen(kind));
    });
}

ParsedCopyRecord ParseCopyRecord(const QByteArray& text)
{
    ParsedCopyRecord parsed;
    if (text.size() > kCopyRecordMaxBytes) {
        parsed.refused = 1;
        return parsed;
    }
    for (const QByteArray& raw : text.split('\n')) {
        if (raw.isEmpty()) continue;
        // The owner's fields, then the name (which holds no tab).
        QList<QByteArray> fields = raw.split('\t');
        // Four fields leave three for the owner (with boot), three leave two (without); a line
        // with no tab leaves one, which ParseCopyOwner refuses.
        const QByteArray nameBytes = fields.size() > 1 ? fields.takeLast() : QByteArray();
        const std::optional<CopyOwner> owner = ParseCopyOwner(fields);
        const QString name = QString::fromUtf8(nameBytes);
        // Invalid UTF-8 decodes to replacement characters and encodes back to other bytes, so
        // comparing both forms refuses a line that would name a different file.
        if (!owner || !IsRecordablePath(name) || name.toUtf8() != nameBytes) {
            ++parsed.refused;
            continue;
        }
        parsed.lines.push_back({*owner, name});
    }
    return parsed;
}

QByteArray FormatCopyRecord(const std::vector<CopyRecordLine>& lines)
{
    QByteArray text;
    for (const CopyRecordLine& l : lines) text += FormatCopyOwner(l.owner) + '\t' + l.name.toUtf8() + '\n';
    return text;
}

std::vector<CopyRecordLine> WithCopy(std::vector<CopyRecordLine> lines, const CopyOwner& owner,
                                     const QString& name, bool add)
{
    // Erasing first means that adding a name twice leaves one line. Other owners' lines for the
    // same name stay.
    std::erase_if(lines, [&](const CopyRecordLine& l) { return l.owner == owner && sameName(l.name, name); });
    if (add && IsRecordablePath(name)) lines.push_back({owner, name});
    return lines;
}

CopySweep PlanCopySweep(const std::vector<CopyRecordLine>& lines,
                        const std::function<bool(const CopyOwner&)>& alive)
{
    // Two passes are needed because a live owner's line may follow a dead one's. With "a.shp" dead
    // and then "A.SHP" live, the first pass lists a.shp for removal and the second takes it off.
    CopySweep sweep;
    for (const CopyRecordLine& l : lines) {
        if (alive(l.owner))
            sweep.keep.push_back(l);
        else if (!sweep.remove.contains(l.name, Qt::CaseInsensitive))
            sweep.remove << l.name;
    }
    // A name another running instance still holds stays with it.
    sweep.remove.removeIf([&](const QString& name) {
        return std::any_of(sweep.keep.begin(), sweep.keep.end(),
                           [&](const CopyRecordLine& k) { return sameName(k.name, name); });
    });
    return sweep;
}

bool HeldByAnotherRun(const std::vector<CopyRecordLine>& lines, const QString& name, const CopyOwner& self,
                      const std::function<bool(const CopyOwner&)>& alive)
{
    return std::any_of(lines.begin(), lines.end(), [&](const CopyRecordLine& l) {
        // The alive test comes last, so it is asked only about other owners' lines for this name.
        return !(l.owner == self) && sameName(l.name, name) && alive(l.owner);
    });
}

} // namespace census
