/*
 * Reads, converts and writes dBASE tables, and shares open ones between their users. TableData
 * holds a loaded table: its fields, its code page and the shpio file that yields records and
 * parsed columns. The free functions translate one field between record bytes and text or numbers.
 * TableFile keeps one TableData per path with a count of users, and its writes go to disk through
 * shapelib first and to the loaded copy second, so that both agree. Code that changes a file drops
 * the shared mapped tables for it beforehand. Creating a table and clearing its index flag are
 * refused while the table is open here.
 */
#include "dbf_file.h"

#include "column_values.h"

#include "bde/table.h"

#include <win/text.h>
#include <win/language.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>
#include <shpio/dbf_header.h>
#include <shpio/hooks.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace bde::detail {

namespace {

// The reader's reason ("the file is shorter than its 12 records") in the
// program's language, its number kept.
QString reasonText(const std::string& why)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto first = std::find_if(why.begin(), why.end(), digit);
    if (first == why.end()) return tr(why.c_str());
    const auto last = std::find_if_not(first, why.end(), digit);
    // Only the first run of digits is replaced: "shorter than its 12 records" is looked up as
    // "shorter than its %1 records", so one translation serves whatever the number is.
    const std::string pattern = std::string(why.begin(), first) + "%1" + std::string(last, why.end());
    return tr(pattern.c_str()).arg(QString::fromStdString(std::string(first, last)));
}

[[noreturn]] void damaged(const QString& shown, const QString& why)
{
    throw EDatabaseError(tr("Table %1 is damaged: %2.").arg(shown, why));
}

// Builds the number from the low byte up, whatever the machine's byte order: 0x41 0x01 gives 321.
// Without the unsigned casts a byte of 0x80 or more could turn negative and spoil the upper bits.
// The caller makes sure that both bytes exist.
unsigned u16(QByteArrayView b, int at)
{
    return unsigned(static_cast<unsigned char>(b[at])) |
           (unsigned(static_cast<unsigned char>(b[at + 1])) << 8);
}

std::uint32_t u32(QByteArrayView b, int at)
{
    return std::uint32_t(u16(b, at)) | (std::uint32_t(u16(b, at + 2)) << 16);
}

// The header (at least its first headerLength bytes in `bytes`) checked
// against the file size, with the check every reader of the tables makes.
shpio::DbfHeader checkLayout(QByteArrayView bytes, qint64 fileSize, const QString& shown)
{
    shpio::DbfHeader h;
    const std::string why =
        shpio::checkDbfHeader(std::string_view(bytes.data(), size_t(bytes.size())), fileSize, false, h);
    if (!why.empty()) damaged(shown, reasonText(why));
    return h;
}

// Reads the fixed 32 bytes first, because bytes 8 and 9 tell how long the whole header is, then
// the rest. A file that ends within the field list gives a shorter array without an error here;
// equalHeaderLayout notices it by the size. `size` receives the file's length.
QByteArray readHeaderBytes(const QString& path, const QString& shown, qint64& size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw EDatabaseError(tr("Cannot open table %1.").arg(shown));
    size = f.size();
    QByteArray head = f.read(32);
    if (head.size() < 32) damaged(shown, tr("the header is incomplete"));
    int headerLength = int(u16(head, 8));
    if (headerLength > 32) head += f.read(headerLength - 32);
    return head;
}

// The pointers are weak so that the map does not keep a table alive; its users do. Keys are
// compared as plain strings, so callers must use one spelling of a path, as canonicalFile gives
// it.
std::map<QString, std::weak_ptr<TableFile>>& registry()
{
    static std::map<QString, std::weak_ptr<TableFile>> r;
    return r;
}

bool equalHeaderLayout(const QByteArray& a, const QByteArray& b)
{
    // Bytes 1-7 (date, record count) change with every write.
    return a.size() == b.size() && a.size() >= 32 && a.mid(8) == b.mid(8) && a[0] == b[0];
}

QString dateText(QByteArrayView raw)
{
    QByteArray s = QByteArray(raw.data(), raw.size()).trimmed();
    QDate d = QDate::fromString(QString::fromLatin1(s), QStringLiteral("yyyyMMdd"));
    // Digits that form no real date are shown as stored, so that the user can see them; 20240131
    // becomes 31/01/2024.
    if (!d.isValid()) return QString::fromLatin1(s);
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Day zero of dates expressed as numbers: 1 is 31/12/1899 and 36526 is 01/01/2000. fieldNumber and
// storeNumber must share it for a date to survive the round trip.
const QDate kDateBase(1899, 12, 30);

} // namespace

// ---- Values ------------------------------------------------------------------

TFieldType FieldInfo::fieldType() const
{
    switch (type) {
    case kDbfNumeric:
    // Nine digits fit an int, whereas ten could exceed 2147483647, so wider whole-number fields
    // are given as floating point.
    case kDbfFloat: return decimals == 0 && width < 10 ? TFieldType::ftInteger : TFieldType::ftFloat;
    case kDbfLogical: return TFieldType::ftBoolean;
    case kDbfDate: return TFieldType::ftDate;
    default: return TFieldType::ftString;
    }
}

int findField(const std::vector<FieldInfo>& fields, const QString& name)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool fieldIsNull(const TableData& t, const char* rec, int field)
{
    QByteArrayView raw = trimRight(t.raw(rec, field));
    const FieldInfo& f = t.fields[std::size_t(field)];
    if (f.numeric()) {
        double v;
        // A cell that does not parse as a number counts as null, whether it is blank or holds
        // other characters.
        return !shpio::parseCellNumber(cellView(raw), v);
    }
    if (f.type == kDbfLogical) return raw.isEmpty() || raw[0] == '?';
    if (f.type == kDbfDate) return raw.isEmpty() || raw == "00000000";
    return raw.isEmpty();
}

QString fieldText(const TableData& t, const char* rec, int field)
{
    const FieldInfo& f = t.fields[std::size_t(field)];
    QByteArrayView raw = trimRight(t.raw(rec, field));
    switch (f.type) {
    case kDbfNumeric:
    case kDbfFloat: {
        double v;
        return shpio::parseCellNumber(cellView(raw), v) ? win::FloatToStr(v) : QString();
    }
    case kDbfLogical:
        if (raw.isEmpty()) return {};
        if (QByteArrayView("TtYySs").contains(raw[0])) return QStringLiteral("True");
        if (QByteArrayView("FfNn").contains(raw[0])) return QStringLiteral("False");
        // A byte outside both lists gives empty text, although fieldIsNull reports only blanks and
        // '?' as null.
        return {};
    case kDbfDate: return fieldIsNull(t, rec, field) ? QString() : dateText(raw);
    default: return t.codec.decode(raw);
    }
}

double fieldNumber(const TableData& t, const char* rec, int field)
{
    const FieldInfo& f = t.fields[std::size_t(field)];
    // Null reads as 0, so a caller that must tell it from a stored zero asks fieldIsNull first.
    if (fieldIsNull(t, rec, field)) return 0;
    QByteArrayView raw = trimRight(t.raw(rec, field));
    double v = 0;
    switch (f.type) {
    case kDbfNumeric:
    // The result needs no test: fieldIsNull has just parsed the same bytes successfully.
    case kDbfFloat: shpio::parseCellNumber(cellView(raw), v); return v;
    case kDbfLogical: return fieldText(t, rec, field) == QLatin1String("True") ? 1 : 0;
    case kDbfDate: {
        QDate d = QDate::fromString(QString::fromLatin1(raw.data(), raw.size()), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? double(kDateBase.daysTo(d)) : 0;
    }
    default: {
        QString text = t.codec.decode(raw);
        // A text field yields a number only if its whole decoded content is accepted by the
        // parser; otherwise the read raises instead of giving 0.
        if (shpio::parseCellNumber(cellView(text.toLatin1()), v)) return v;
        throw EDatabaseError(
            tr("'%1' is not a valid floating point value for field '%2'.").arg(text.trimmed(), f.name));
    }
    }
}

void storeNull(const TableData& t, char* rec, int field)
{
    const FieldInfo& f = t.fields[std::size_t(field)];
    std::memset(rec + f.offset, ' ', size_t(f.width));
}

void storeNumber(const TableData& t, char* rec, int field, double value)
{
    const FieldInfo& f = t.fields[std::size_t(field)];
    // Not-a-number and the infinities have no digits to store in a record, so they are refused for
    // each field type.
    if (!std::isfinite(value)) throw EDatabaseError(tr("Invalid value for field '%1'.").arg(f.name));
    switch (f.type) {
    case kDbfNumeric:
    case kDbfFloat: {
        if (value == 0) value = 0; // no "-0"
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, f.decimals);
        // When the digits overrun the buffer, the length is taken as 401, so that the width test
        // below refuses the value.
        int len = r.ec == std::errc() ? int(r.ptr - buf) : int(sizeof buf) + 1;
        if (len > f.width)
            throw EDatabaseError(tr("Value %1 does not fit field '%2'.").arg(win::FloatToStr(value), f.name));
        char* dst = rec + f.offset;
        // Numbers are right-aligned: 3.14159 in a field 8 wide with 2 decimals is stored as four
        // spaces and 3.14. Nothing is written before the width test, so a refused value leaves the
        // record as it was.
        std::memset(dst, ' ', size_t(f.width - len));
        std::memcpy(dst + (f.width - len), buf, size_t(len));
        return;
    }
    case kDbfLogical:
        storeNull(t, rec, field);
        rec[f.offset] = value != 0 ? kLogicalTrueByte : kLogicalFalseByte;
        return;
    case kDbfDate: {
        // Rounding down drops the time of day: 36526.75 is stored as 01/01/2000. The date then
        // takes the way of typed text, so one place writes the stored form.
        QDate d = kDateBase.addDays(qint64(std::floor(value)));
        storeText(t, rec, field, d.toString(QStringLiteral("dd/MM/yyyy")));
        return;
    }
    default: storeText(t, rec, field, win::FloatToStr(value));
    }
}

void storeText(const TableData& t, char* rec, int field, const QString& text)
{
    const FieldInfo& f = t.fields[std::size_t(field)];
    QString trimmed = text.trimmed();
    switch (f.type) {
    case kDbfNumeric:
    case kDbfFloat: {
        if (trimmed.isEmpty()) {
            storeNull(t, rec, field);
            return;
        }
        double v;
        if (!shpio::parseCellNumber(cellView(trimmed.toLatin1()), v))
            throw EDatabaseError(
                tr("'%1' is not a valid floating point value for field '%2'.").arg(trimmed, f.name));
        // Typed numbers pass through storeNumber, so they get the same decimals and width test as
        // numbers set directly.
        storeNumber(t, rec, field, v);
        return;
    }
    case kDbfLogical: {
        storeNull(t, rec, field);
        if (trimmed.isEmpty()) return;
        QString u = trimmed.toUpper();
        if (u == QLatin1String("T") || u == QLatin1String("TRUE") || u == QLatin1String("Y") ||
            u == QLatin1String("S"))
            rec[f.offset] = kLogicalTrueByte;
        else if (u == QLatin1String("F") || u == QLatin1String("FALSE") || u == QLatin1String("N"))
            rec[f.offset] = kLogicalFalseByte;
        else
            throw EDatabaseError(
                tr("'%1' is not a valid boolean value for field '%2'.").arg(trimmed, f.name));
        return;
    }
    case kDbfDate: {
        storeNull(t, rec, field);
        if (trimmed.isEmpty()) return;
        QDate d = QDate::fromString(trimmed, QStringLiteral("dd/MM/yyyy"));
        // The stored form is tried only after the displayed one; the slashes keep the two from
        // being confused.
        if (!d.isValid()) d = QDate::fromString(trimmed, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            throw EDatabaseError(tr("'%1' is not a valid date for field '%2'.").arg(trimmed, f.name));
        QByteArray s = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(rec + f.offset, s.constData(), 8);
        return;
    }
    default: {
        // Encodes the text as given, not the trimmed copy, so leading spaces survive. Text too
        // long for the field is cut without an error, unlike a number: "ABCDEFG" in a field 5 wide
        // becomes "ABCDE".
        QByteArray bytes = t.codec.encode(text);
        if (bytes.size() > f.width) bytes.truncate(f.width);
        std::memset(rec + f.offset, ' ', size_t(f.width));
        std::memcpy(rec + f.offset, bytes.constData(), size_t(bytes.size()));
    }
    }
}

// ---- Loading -------------------------------------------------------------------

QString canonicalFile(const QString& path)
{
    // Resolving links and relative parts gives one file one name, which the registry of open
    // tables relies on. A missing file or a directory gives an empty string, which callers test.
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return {};
    return fi.canonicalFilePath();
}

namespace {

FieldInfo fieldInfo(const shpio::DbfField& d)
{
    FieldInfo f;
    // Field names are read as Windows-1252 whatever code page the table's text uses.
    f.name = win::fromCp1252(QByteArray::fromStdString(d.name)).trimmed();
    f.type = d.type;
    f.width = d.width;
    f.decimals = d.decimals;
    f.offset = d.offset;
    return f;
}

} // namespace

std::shared_ptr<TableData> TableData::load(const QString& path, const QString& shownName, Storage storage)
{
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) throw EDatabaseError(tr("Table does not exist: %1.").arg(shownName));
    auto t = std::make_shared<TableData>();
    t->path = path;
    // Must be set before the file is opened, because raise puts this name into its messages.
    t->shownName = shownName;
    t->checked([&] {
        const std::string name = QFile::encodeName(path).toStdString();
        t->file = storage == Storage::Mapped ? shpio::DbfTable::shared(name)
                                             : shpio::DbfTable::open(name, shpio::DbfTable::Storage::Read);
    });
    const shpio::DbfTable& f = *t->file;
    // Kept so that openWriter can later compare it with the header on disk.
    t->header = QByteArray::fromStdString(f.headerBytes());
    t->recordLength = f.recordLength();
    for (const shpio::DbfField& d : f.layout().fields) t->fields.push_back(fieldInfo(d));
    t->codec = Codec::fromCodePage(QByteArray::fromStdString(f.codePage()));
    return t;
}

std::shared_ptr<shpio::DbfTable> TableData::sharedFile(const QString& path, const QString& shownName)
{
    // Serves only to carry the shown name into the error messages; no table is loaded into it.
    TableData named;
    named.shownName = shownName;
    return named.checked([&] { return shpio::DbfTable::shared(QFile::encodeName(path).toStdString()); });
}

void TableData::raise(const shpio::DbfError& e) const
{
    switch (e.kind()) {
    case shpio::DbfError::Kind::Missing: throw EDatabaseError(tr("Table does not exist: %1.").arg(shownName));
    case shpio::DbfError::Kind::Unreadable: throw EDatabaseError(tr("Cannot open table %1.").arg(shownName));
    // Needs no break, since damaged never returns.
    case shpio::DbfError::Kind::Damaged: damaged(shownName, reasonText(e.reason()));
    case shpio::DbfError::Kind::Changed:
        throw EDatabaseError(tr("Table %1 was changed by another program; open it again.").arg(shownName));
    }
    throw EDatabaseError(
        tr("Table %1 cannot be read: %2.").arg(shownName, QString::fromStdString(e.reason())));
}

std::span<const double> TableData::numbers(int field)
{
    // This reader and the next ones forward to the shpio table inside checked, so its errors are
    // handled in one place.
    return checked([&] { return file->numbers(field); });
}

std::span<const int> TableData::ascending(int field)
{
    return checked([&] { return file->ascending(field); });
}

std::span<const std::uint8_t> TableData::liveRecords()
{
    return checked([&] { return file->liveRecords(); });
}

const shpio::DbfTable::Texts& TableData::texts(int field)
{
    // The return type is spelled out because a lambda would otherwise deduce a value, and the
    // method would return a reference to a temporary copy.
    return checked([&]() -> const shpio::DbfTable::Texts& { return file->texts(field); });
}

const char* TableData::checkedRecord(int i) const
{
    return checked([&] { return file->checkedRecord(i); });
}

void TableData::checkFile() const
{
    checked([&] { file->checkFile(); });
}

// ---- Shared open files ---------------------------------------------------------

namespace {
DBFHandle handle(void* p) { return static_cast<DBFHandle>(p); }
} // namespace

TableFile::~TableFile()
{
    if (writer_) DBFClose(handle(writer_));
    // data_ is still null when loading failed in open.
    if (data_) {
        auto& r = registry();
        auto it = r.find(data_->path);
        // This object's own entry has expired by now. One that has not belongs to a newer
        // TableFile opened under the same path and must stay.
        if (it != r.end() && it->second.expired()) r.erase(it);
    }
}

bool TableFile::isOpen(const QString& path)
{
    auto& r = registry();
    auto it = r.find(path);
    // An empty path, as canonicalFile gives for a file not yet there, has no entry and counts as
    // not open; CreateTable relies on this.
    if (it == r.end()) return false;
    auto f = it->second.lock();
    return f && f->users_ > 0;
}

std::shared_ptr<TableFile> TableFile::open(const QString& path, const QString& shownName, bool exclusive)
{
    auto& r = registry();
    auto it = r.find(path);
    if (it != r.end()) {
        if (auto f = it->second.lock(); f && f->users_ > 0) {
            // Exclusive use works both ways: it is refused while others have the table, and it
            // keeps later users out.
            if (exclusive || f->exclusive_) throw EDatabaseError(tr("Table is busy: %1.").arg(shownName));
            // Each successful open must be matched by one release, or the table stays busy.
            ++f->users_;
            return f;
        }
    }
    std::shared_ptr<TableFile> f(new TableFile);
    f->data_ = TableData::load(path, shownName);
    f->exclusive_ = exclusive;
    f->users_ = 1;
    // Entered only after the load succeeded, so a failed open adds nothing to the registry.
    r[path] = f;
    return f;
}

void TableFile::release()
{
    if (--users_ <= 0) {
        users_ = 0;
        if (writer_) {
            DBFClose(handle(writer_));
            writer_ = nullptr;
        }
        // With the entry gone, the next open loads the table from disk again instead of joining
        // this object.
        registry().erase(data_->path);
    }
}

void TableFile::openWriter()
{
    if (writer_) return;
    const QString& shown = data_->shownName;
    qint64 size = 0;
    QByteArray head = readHeaderBytes(data_->path, shown, size);
    // Record numbers and offsets come from the loaded copy, so writing into a file whose layout or
    // count differs would damage it. The count is compared apart from the layout, which leaves it
    // out; a changed date alone does no harm.
    if (!equalHeaderLayout(head, data_->header) || u32(head, 4) != std::uint32_t(data_->recordCount()))
        throw EDatabaseError(tr("Table %1 was changed by another program; open it again.").arg(shown));
    shpio::clearError();
    DBFHandle h = DBFOpenLL(QFile::encodeName(data_->path).constData(), "rb+", shpio::hooks());
    if (!h) throw EDatabaseError(tr("Table %1 is read only.").arg(shown));
    writer_ = h;
    // Compared again on the open handle, because the file may have changed between the header read
    // and the open.
    if (h->nRecords != data_->recordCount() || h->nRecordLength != data_->recordLength) {
        DBFClose(h);
        writer_ = nullptr;
        throw EDatabaseError(tr("Table %1 was changed by another program; open it again.").arg(shown));
    }
}

// Stores a whole record: an index below the record count replaces that record, and one equal to
// the count appends. The loaded copy changes only after the disk write succeeded, so a failure
// leaves it and version_ untouched.
void TableFile::write(int i, const char* rec)
{
    outdateMappedTables(data_->path);
    openWriter();
    TableData& t = *data_;
    shpio::clearError();
    if (!DBFWriteTuple(handle(writer_), i, const_cast<char*>(rec)))
        throw EDatabaseError(tr("Cannot write to table %1.").arg(t.shownName));
    // While a hold is in force the header update is only noted, so a run of writes costs one
    // update at its end, made by releaseHeader.
    if (headerHolds_ > 0)
        headerPending_ = true;
    else
        DBFUpdateHeader(handle(writer_));
    // DBFUpdateHeader returns nothing, so its failure shows only in the error recorded since
    // clearError.
    if (!shpio::lastError().empty()) throw EDatabaseError(tr("Cannot write to table %1.").arg(t.shownName));
    if (i == t.recordCount()) {
        t.file->appendRecord(rec);
        std::uint32_t n = std::uint32_t(t.recordCount());
        // Puts the new count into the kept header, low byte first: 300 becomes 0x2C 0x01 0 0.
        for (int b = 0; b < 4; ++b) t.header[4 + b] = char((n >> (8 * b)) & 0xFF);
    } else {
        std::memcpy(t.file->writableRecord(i), rec, size_t(t.recordLength));
    }
    ++version_;
}

void TableFile::releaseHeader()
{
    // Holds nest: with two in force the first release only lowers the count to 1, and the last one
    // writes the header if a write is pending. A release without a hold does nothing.
    if (headerHolds_ == 0 || --headerHolds_ > 0 || !headerPending_) return;
    headerPending_ = false;
    if (!writer_) return; // closed since: the close wrote it
    shpio::clearError();
    DBFUpdateHeader(handle(writer_));
    if (!shpio::lastError().empty())
        throw EDatabaseError(tr("Cannot write to table %1.").arg(data_->shownName));
}

void TableFile::empty()
{
    // The open handle still carries the old record count, so it is closed before the file is cut;
    // the next write opens a new one.
    if (writer_) {
        DBFClose(handle(writer_));
        writer_ = nullptr;
    }
    TableData& t = *data_;
    emptyTableFile(t.path, t.shownName);
    t.file->clearRecords();
    for (int b = 0; b < 4; ++b) t.header[4 + b] = 0;
    ++version_;
}

void outdateMappedTables(const QString& path)
{
    // The name is encoded just as load and sharedFile encode it, so that it matches the one they
    // asked for. An empty path stands for a file that does not exist yet and has nothing to
    // forget.
    if (!path.isEmpty()) shpio::DbfTable::forgetShared(QFile::encodeName(path).toStdString());
}

void emptyTableFile(const QString& path, const QString& shownName)
{
    outdateMappedTables(path);
    qint64 size = 0;
    QByteArray head = readHeaderBytes(path, shownName, size);
    // Checked before anything is written, because the header length found here decides where the
    // file is cut.
    const shpio::DbfHeader l = checkLayout(head, size, shownName);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) throw EDatabaseError(tr("Table %1 is read only.").arg(shownName));
    for (int b = 4; b < 8; ++b) head[b] = 0;
    // Writes the header with a zero count, then the end-of-file mark, and cuts off the old
    // records: a 97-byte header leaves a file of 98 bytes. The first step that fails stops the
    // rest.
    bool ok = f.write(head.left(l.headerLength)) == l.headerLength && f.putChar('\x1A') &&
              f.resize(l.headerLength + 1);
    if (!ok) throw EDatabaseError(tr("Cannot write to table %1.").arg(shownName));
}

} // namespace bde::detail

// ---- Creating tables -------------------------------------------------------------

namespace bde {

bool IsValidIdentifier(const QString& name)
{
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        char16_t u = c.unicode();
        // Only ASCII counts, so accented letters are refused; a digit may come first.
        bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok) return false;
    }
    return true;
}

void CreateTable(const QString& path, const QList<TFieldDef>& fields)
{
    using detail::tr;
    QString shown = QFileInfo(path).fileName();
    if (fields.isEmpty()) throw EDatabaseError(tr("Table %1 needs at least one field.").arg(shown));
    QStringList seen;
    // Each definition is checked before the file is touched, so a bad one leaves an existing table
    // of that name as it was.
    for (const TFieldDef& f : fields) {
        if (!IsValidIdentifier(f.Name) || f.Name.size() > 10)
            throw EDatabaseError(tr("Invalid field name '%1'.").arg(f.Name));
        if (seen.contains(f.Name, Qt::CaseInsensitive))
            throw EDatabaseError(tr("Duplicate field name '%1'.").arg(f.Name));
        seen << f.Name;
        bool ok = false;
        switch (f.Type) {
        case kDbfText: ok = f.Size >= 1 && f.Size <= 254 && f.Decimals == 0; break;
        case kDbfNumeric:
        case kDbfFloat:
            // Decimals need room for the point and one digit before it: size 5 allows at most 3,
            // as in 9.999, and sizes 1 and 2 allow none.
            ok = f.Size >= 1 && f.Size <= 20 && f.Decimals >= 0 &&
                 (f.Decimals == 0 || f.Decimals <= f.Size - 2) && f.Decimals <= 15;
            break;
        case kDbfLogical: ok = f.Size == 1 && f.Decimals == 0; break;
        case kDbfDate: ok = f.Size == 8 && f.Decimals == 0; break;
        default: break;
        }
        if (!ok) throw EDatabaseError(tr("Invalid type or size for field '%1'.").arg(f.Name));
    }
    QString target = QFileInfo(path).absoluteFilePath();
    if (detail::TableFile::isOpen(detail::canonicalFile(target)))
        throw EDatabaseError(tr("Table is busy: %1.").arg(shown));
    detail::outdateMappedTables(detail::canonicalFile(target));
    shpio::clearError();
    DBFHandle h = DBFCreateLL(QFile::encodeName(target).constData(), "LDID/87", shpio::hooks());
    if (!h) throw EDatabaseError(tr("Cannot create table %1.").arg(shown));
    for (const TFieldDef& f : fields) {
        if (DBFAddNativeFieldType(h, f.Name.toLatin1().constData(), f.Type, f.Size, f.Decimals) < 0) {
            // Nothing else owns the handle yet, so it must be closed before the exception leaves.
            DBFClose(h);
            throw EDatabaseError(tr("Cannot create table %1.").arg(shown));
        }
    }
    DBFClose(h);
    // Readers that take the language byte for Latin-1 would lose the
    // Windows-1252 characters 0x80-0x9F; the .cpg file names the code page.
    QFile cpg(QFileInfo(target).path() + QLatin1Char('/') + QFileInfo(target).completeBaseName() +
              QStringLiteral(".cpg"));
    if (!cpg.open(QIODevice::WriteOnly | QIODevice::Truncate) || cpg.write("1252") != 4)
        throw EDatabaseError(tr("Cannot create table %1.").arg(shown));
}

void ClearIndexFlag(const QString& path)
{
    using detail::tr;
    const QString shown = QFileInfo(path).fileName();
    const QString canon = detail::canonicalFile(path);
    if (canon.isEmpty()) throw EDatabaseError(tr("Table does not exist: %1.").arg(shown));
    if (detail::TableFile::isOpen(canon)) throw EDatabaseError(tr("Table is busy: %1.").arg(shown));
    shpio::DbfHeader header;
    // The whole file must pass the check before its byte is changed, so a damaged table or a file
    // of another kind is left alone.
    const std::string damage = shpio::checkDbfFile(QFile::encodeName(canon).toStdString(), header);
    if (!damage.empty())
        throw EDatabaseError(tr("Table %1 is damaged: %2.").arg(shown, detail::reasonText(damage)));
    detail::outdateMappedTables(canon);
    QFile f(canon);
    const char zero = 0;
    // ReadWrite keeps the content; WriteOnly alone would make QFile truncate the table. One byte
    // is overwritten in place.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(kIndexFlagOffset) || f.write(&zero, 1) != 1)
        throw EDatabaseError(tr("Cannot write to table %1.").arg(shown));
}

} // namespace bde
