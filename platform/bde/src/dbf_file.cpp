#include "dbf_file.h"

#include "column_values.h"

#include "bde/table.h"

#include <win/huge_pages.h>
#include <win/text.h>
#include <win/whole_number.h>
#include <win/language.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <shapefil.h>
#include <shpio/dbf_header.h>
#include <shpio/hooks.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace bde::detail {

namespace {

QString tr(const char* s) { return win::translated(s); }

[[noreturn]] void damaged(const QString& shown, const QString& why)
{
    throw EDatabaseError(tr("Table %1 is damaged: %2.").arg(shown, why));
}

unsigned u16(QByteArrayView b, int at)
{
    return unsigned(static_cast<unsigned char>(b[at])) |
           (unsigned(static_cast<unsigned char>(b[at + 1])) << 8);
}

std::uint32_t u32(QByteArrayView b, int at)
{
    return std::uint32_t(u16(b, at)) | (std::uint32_t(u16(b, at + 2)) << 16);
}

// ---- Checked layout --------------------------------------------------------

struct Layout {
    int headerLength = 0;
    int recordLength = 0;
    std::uint32_t recordCount = 0;
    std::vector<FieldInfo> fields;
};

// Checks a header (at least its first headerLength bytes in `bytes`) against
// the file size so that every record and field lies inside the file, with
// the check the map layers use too (shpio::checkDbfHeader).
Layout checkLayout(QByteArrayView bytes, qint64 fileSize, const QString& shown, bool checkRecords)
{
    shpio::DbfHeader h;
    const std::string why = shpio::checkDbfHeader(std::string_view(bytes.data(), size_t(bytes.size())),
                                                  fileSize, checkRecords, h);
    if (!why.empty()) damaged(shown, QString::fromStdString(why));
    Layout l;
    l.headerLength = h.headerLength;
    l.recordLength = h.recordLength;
    l.recordCount = h.recordCount;
    for (const shpio::DbfField& d : h.fields) {
        FieldInfo f;
        f.name = win::fromCp1252(QByteArray::fromStdString(d.name)).trimmed();
        f.type = d.type;
        f.width = d.width;
        f.decimals = d.decimals;
        f.offset = d.offset;
        l.fields.push_back(f);
    }
    return l;
}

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

std::map<QString, std::weak_ptr<TableFile>>& registry()
{
    static std::map<QString, std::weak_ptr<TableFile>> r;
    return r;
}

// The tables whose records are mapped from their files.
std::vector<std::weak_ptr<TableData>>& mappedTables()
{
    static std::vector<std::weak_ptr<TableData>> tables;
    return tables;
}

void rememberMapped(const std::shared_ptr<TableData>& t)
{
    auto& tables = mappedTables();
    std::erase_if(tables, [](const std::weak_ptr<TableData>& w) { return w.expired(); });
    tables.push_back(t);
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
    if (!d.isValid()) return QString::fromLatin1(s);
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

const QDate kDateBase(1899, 12, 30);

} // namespace

// ---- Values ------------------------------------------------------------------

TFieldType FieldInfo::fieldType() const
{
    switch (type) {
    case kDbfNumeric:
    case kDbfFloat: return decimals == 0 && width < 10 ? TFieldType::ftInteger : TFieldType::ftFloat;
    case kDbfLogical: return TFieldType::ftBoolean;
    case kDbfDate: return TFieldType::ftDate;
    default: return TFieldType::ftString;
    }
}

QByteArrayView trimRight(QByteArrayView v)
{
    // Text fields are mostly padding: eight blanks at a time, then the rest
    // (blanks and NULs) byte by byte.
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
    const char* p = v.data();
    qsizetype n = v.size();
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + n - 8, sizeof word);
        if (word != kEightBlanks) break;
        n -= 8;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return v.first(n);
}

bool parseNumber(QByteArrayView raw, double& out)
{
    char buf[64];
    qsizetype n = 0;
    for (char c : raw) {
        if (c == ' ' || c == '\0') continue;
        if (n >= qsizetype(sizeof buf)) return false;
        buf[n++] = c == ',' ? '.' : c;
    }
    if (n == 0) return false;
    if (win::ParseWholeNumber(std::string_view(buf, std::size_t(n)), out)) return true;
    const char* b = buf;
    if (*b == '+') ++b;
    auto r = std::from_chars(b, buf + n, out);
    return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(out);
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
        return !parseNumber(raw, v);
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
        return parseNumber(raw, v) ? win::FloatToStr(v) : QString();
    }
    case kDbfLogical:
        if (raw.isEmpty()) return {};
        if (QByteArrayView("TtYySs").contains(raw[0])) return QStringLiteral("True");
        if (QByteArrayView("FfNn").contains(raw[0])) return QStringLiteral("False");
        return {};
    case kDbfDate: return fieldIsNull(t, rec, field) ? QString() : dateText(raw);
    default: return t.codec.decode(raw);
    }
}

double fieldNumber(const TableData& t, const char* rec, int field)
{
    const FieldInfo& f = t.fields[std::size_t(field)];
    if (fieldIsNull(t, rec, field)) return 0;
    QByteArrayView raw = trimRight(t.raw(rec, field));
    double v = 0;
    switch (f.type) {
    case kDbfNumeric:
    case kDbfFloat: parseNumber(raw, v); return v;
    case kDbfLogical: return fieldText(t, rec, field) == QLatin1String("True") ? 1 : 0;
    case kDbfDate: {
        QDate d = QDate::fromString(QString::fromLatin1(raw.data(), raw.size()), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? double(kDateBase.daysTo(d)) : 0;
    }
    default: {
        QString text = t.codec.decode(raw);
        if (parseNumber(text.toLatin1(), v)) return v;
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
    if (!std::isfinite(value)) throw EDatabaseError(tr("Invalid value for field '%1'.").arg(f.name));
    switch (f.type) {
    case kDbfNumeric:
    case kDbfFloat: {
        if (value == 0) value = 0; // no "-0"
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, f.decimals);
        int len = r.ec == std::errc() ? int(r.ptr - buf) : int(sizeof buf) + 1;
        if (len > f.width)
            throw EDatabaseError(tr("Value %1 does not fit field '%2'.").arg(win::FloatToStr(value), f.name));
        char* dst = rec + f.offset;
        std::memset(dst, ' ', size_t(f.width - len));
        std::memcpy(dst + (f.width - len), buf, size_t(len));
        return;
    }
    case kDbfLogical:
        storeNull(t, rec, field);
        rec[f.offset] = value != 0 ? kLogicalTrueByte : kLogicalFalseByte;
        return;
    case kDbfDate: {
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
        if (!parseNumber(trimmed.toLatin1(), v))
            throw EDatabaseError(
                tr("'%1' is not a valid floating point value for field '%2'.").arg(trimmed, f.name));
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
        if (!d.isValid()) d = QDate::fromString(trimmed, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            throw EDatabaseError(tr("'%1' is not a valid date for field '%2'.").arg(trimmed, f.name));
        QByteArray s = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(rec + f.offset, s.constData(), 8);
        return;
    }
    default: {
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
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) return {};
    return fi.canonicalFilePath();
}

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// From this size a buffer is whole huge pages on a huge-page boundary: its
// first touch faults once per 2 MiB instead of once per 4 KiB page, which
// is most of the cost of reading a table of a few MiB.
constexpr std::size_t kHugePagesFrom = std::size_t(1) << 20;
} // namespace

BigBuffer::BigBuffer(std::size_t bytes)
{
    std::size_t len = std::max<std::size_t>(bytes, 1);
    if (len < kHugePagesFrom) {
        void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        p_ = static_cast<char*>(p);
        len_ = len;
        return;
    }
    // Mapped with a huge page of slack, then cut to the aligned pages.
    len = (len + kHugePage - 1) & ~(kHugePage - 1);
    void* p = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    char* const mapped = static_cast<char*>(p);
    char* const aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(mapped) + kHugePage - 1) &
                                                  ~std::uintptr_t(kHugePage - 1));
    if (aligned > mapped) ::munmap(mapped, std::size_t(aligned - mapped));
    const std::size_t tail = std::size_t(mapped + len + kHugePage - (aligned + len));
    if (tail) ::munmap(aligned + len, tail);
    ::madvise(aligned, len, MADV_HUGEPAGE);
    p_ = aligned;
    len_ = len;
}

void BigBuffer::grow(std::size_t bytes)
{
    if (bytes <= len_) return;
    if (!p_) {
        *this = BigBuffer(bytes);
        return;
    }
    void* p = ::mremap(p_, len_, bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= kHugePagesFrom) ::madvise(p, bytes, MADV_HUGEPAGE);
    p_ = static_cast<char*>(p);
    len_ = bytes;
}

BigBuffer::~BigBuffer()
{
    if (p_) ::munmap(p_, len_);
}

BigBuffer& BigBuffer::operator=(BigBuffer&& o) noexcept
{
    if (this != &o) {
        if (p_) ::munmap(p_, len_);
        p_ = o.p_;
        len_ = o.len_;
        o.p_ = nullptr;
        o.len_ = 0;
    }
    return *this;
}

void RecordStore::append(const char* bytes, std::size_t n)
{
    if (file_) {
        // The mapped bytes move into a buffer of the process's own.
        BigBuffer own(offset_ + size_ + n + 4096);
        std::memcpy(own.get(), file_.data(), offset_ + size_);
        cap_ = own.size() - offset_;
        buf_ = std::move(own);
        file_ = MappedFile();
    }
    if (size_ + n > cap_) {
        std::size_t cap = std::max(cap_ + cap_ / 2, size_ + n + 4096);
        buf_.grow(offset_ + cap);
        cap_ = cap;
    }
    std::memcpy(buf_.get() + offset_ + size_, bytes, n);
    size_ += n;
}

namespace {

// The whole file as it is now: mapped when `storage` asks for it and the
// system allows, else read into one buffer (no zero fill: the read writes
// every byte).
struct WholeFile {
    BigBuffer read;
    MappedFile mapped;
    qint64 size = 0;

    const char* data() const { return mapped ? mapped.data() : read.get(); }
};

WholeFile wholeFile(const QString& path, const QString& shown, TableData::Storage storage)
{
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EDatabaseError(tr("Cannot open table %1.").arg(shown));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EDatabaseError(tr("Cannot open table %1.").arg(shown));
    WholeFile f;
    f.size = st.st_size;
    if (storage == TableData::Storage::Mapped) {
        // A file cut short later reads as zeros past its end (see MappedFile).
        f.mapped = MappedFile(fd, std::size_t(f.size));
        if (f.mapped) return f;
    }
    f.read = BigBuffer(std::size_t(f.size) + 1);
    qint64 done = 0;
    while (done < f.size) {
        ssize_t n = ::read(fd, f.read.get() + done, std::size_t(f.size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    f.size = done; // a file that shrank while read is checked as it is
    return f;
}

} // namespace

std::shared_ptr<TableData> TableData::load(const QString& path, const QString& shownName, Storage storage)
{
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) throw EDatabaseError(tr("Table does not exist: %1.").arg(shownName));
    WholeFile file = wholeFile(path, shownName, storage);
    const qint64 size = file.size;
    const QByteArray image = QByteArray::fromRawData(file.data(), size);
    Layout l = checkLayout(image, size, shownName, true);

    auto t = std::make_shared<TableData>();
    t->path = path;
    t->shownName = shownName;
    t->header = QByteArray(file.data(), l.headerLength);
    t->recordLength = l.recordLength;
    t->fields = l.fields;

    {
        // shapelib opens the checked image and must see the same layout.
        const QByteArray name = QFile::encodeName(path);
        shpio::ReadImageScope scope(name.toStdString(), std::string_view(image.constData(), image.size()));
        shpio::clearError();
        DBFHandle h = DBFOpenLL(name.constData(), "rb", shpio::hooks());
        if (!h)
            damaged(shownName, shpio::lastError().empty() ? tr("it cannot be read")
                                                          : QString::fromStdString(shpio::lastError()));
        struct Closer {
            DBFHandle h;
            ~Closer() { DBFClose(h); }
        } closer{h};
        if (h->nFields != int(l.fields.size()) || h->nRecordLength != l.recordLength ||
            h->nHeaderLength != l.headerLength || h->nRecords != int(l.recordCount))
            damaged(shownName, tr("the header is inconsistent"));
        for (int i = 0; i < h->nFields; ++i) {
            const FieldInfo& f = l.fields[std::size_t(i)];
            if (h->panFieldOffset[i] != f.offset || h->panFieldSize[i] != f.width)
                damaged(shownName, tr("the header is inconsistent"));
        }
        const char* cp = DBFGetCodePage(h);
        t->codec = Codec::fromCodePage(cp ? QByteArray(cp) : QByteArray());
    }
    t->recordCount = int(l.recordCount);
    // The records stay where they were read: the table's rows are the bytes
    // shapelib's record reader would return, without a second copy.
    std::size_t recordBytes = std::size_t(t->recordCount) * std::size_t(l.recordLength);
    if (file.mapped) {
        t->records.adopt(std::move(file.mapped), std::size_t(l.headerLength), recordBytes);
        rememberMapped(t);
    } else {
        t->records.adopt(std::move(file.read), std::size_t(l.headerLength), recordBytes);
    }
    return t;
}

const TableData::NumberColumn& TableData::numbers(int field)
{
    if (numberCache_.size() != fields.size()) numberCache_.resize(fields.size());
    auto& slot = numberCache_[std::size_t(field)];
    if (!slot) {
        slot = std::make_unique<NumberColumn>();
        // Large columns are written once, in huge pages.
        slot->values.reserve(std::size_t(recordCount));
        slot->present.reserve(std::size_t(recordCount));
        win::AdviseHugePages(slot->values);
        win::AdviseHugePages(slot->present);
        slot->values.resize(std::size_t(recordCount));
        slot->present.resize(std::size_t(recordCount));
        for (int i = 0; i < recordCount; ++i) {
            double v = 0;
            bool ok = parseNumber(trimRight(raw(record(i), field)), v);
            slot->values[std::size_t(i)] = v;
            slot->present[std::size_t(i)] = ok;
        }
    }
    return *slot;
}

const std::vector<int>& TableData::ascending(int field)
{
    if (orderCache_.size() != fields.size()) orderCache_.resize(fields.size());
    auto& slot = orderCache_[std::size_t(field)];
    if (!slot) {
        const NumberColumn& n = numbers(field);
        slot = std::make_unique<std::vector<int>>();
        slot->reserve(std::size_t(recordCount));
        win::AdviseHugePages(*slot);
        // Blanks first, in file order; then the values sorted with their
        // record next to them, equal values in file order.
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(std::size_t(recordCount));
        win::AdviseHugePages(keyed);
        for (int i = 0; i < recordCount; ++i) {
            if (deleted(i)) continue;
            if (n.present[std::size_t(i)])
                keyed.emplace_back(n.values[std::size_t(i)], i);
            else
                slot->push_back(i);
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                      return a.first < b.first || (a.first == b.first && a.second < b.second);
                  });
        for (const auto& k : keyed) slot->push_back(k.second);
    }
    return *slot;
}

const TableData::TextColumn& TableData::texts(int field)
{
    if (textCache_.size() != fields.size()) textCache_.resize(fields.size());
    auto& slot = textCache_[std::size_t(field)];
    if (!slot) {
        auto column = std::make_unique<TextColumn>();
        // Room for the longest texts; only what the texts take is touched.
        column->starts_.reserve(std::size_t(recordCount) + 1);
        column->bytes_.reserve(std::size_t(recordCount) * std::size_t(fields[std::size_t(field)].width));
        const NumberColumn* numbers = nullptr;
        std::string buffer;
        column->starts_.push_back(0);
        for (int i = 0; i < recordCount; ++i) {
            const ColumnValue v = columnValue(*this, numbers, i, field, buffer);
            if (v.kind == ColumnValue::Kind::Text) column->bytes_.append(v.text, std::size_t(v.length));
            if (column->bytes_.size() > std::numeric_limits<std::uint32_t>::max())
                throw EDatabaseError(
                    tr("Table %1 cannot be read: %2.").arg(shownName, tr("it is too large")));
            column->starts_.push_back(std::uint32_t(column->bytes_.size()));
        }
        slot = std::move(column);
    }
    return *slot;
}

// ---- Shared open files ---------------------------------------------------------

namespace {
DBFHandle handle(void* p) { return static_cast<DBFHandle>(p); }
} // namespace

TableFile::~TableFile()
{
    if (writer_) DBFClose(handle(writer_));
    if (data_) {
        auto& r = registry();
        auto it = r.find(data_->path);
        if (it != r.end() && it->second.expired()) r.erase(it);
    }
}

bool TableFile::isOpen(const QString& path)
{
    auto& r = registry();
    auto it = r.find(path);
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
            if (exclusive || f->exclusive_) throw EDatabaseError(tr("Table is busy: %1.").arg(shownName));
            ++f->users_;
            return f;
        }
    }
    std::shared_ptr<TableFile> f(new TableFile);
    f->data_ = TableData::load(path, shownName);
    f->exclusive_ = exclusive;
    f->users_ = 1;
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
        registry().erase(data_->path);
    }
}

void TableFile::openWriter()
{
    if (writer_) return;
    const QString& shown = data_->shownName;
    qint64 size = 0;
    QByteArray head = readHeaderBytes(data_->path, shown, size);
    if (!equalHeaderLayout(head, data_->header) || u32(head, 4) != std::uint32_t(data_->recordCount))
        throw EDatabaseError(tr("Table %1 was changed by another program; open it again.").arg(shown));
    shpio::clearError();
    DBFHandle h = DBFOpenLL(QFile::encodeName(data_->path).constData(), "rb+", shpio::hooks());
    if (!h) throw EDatabaseError(tr("Table %1 is read only.").arg(shown));
    writer_ = h;
    if (h->nRecords != data_->recordCount || h->nRecordLength != data_->recordLength) {
        DBFClose(h);
        writer_ = nullptr;
        throw EDatabaseError(tr("Table %1 was changed by another program; open it again.").arg(shown));
    }
}

void TableFile::write(int i, const char* rec)
{
    outdateMappedTables(data_->path);
    openWriter();
    TableData& t = *data_;
    shpio::clearError();
    if (!DBFWriteTuple(handle(writer_), i, const_cast<char*>(rec)))
        throw EDatabaseError(tr("Cannot write to table %1.").arg(t.shownName));
    if (headerHolds_ > 0)
        headerPending_ = true;
    else
        DBFUpdateHeader(handle(writer_));
    if (!shpio::lastError().empty()) throw EDatabaseError(tr("Cannot write to table %1.").arg(t.shownName));
    if (i == t.recordCount) {
        t.records.append(rec, std::size_t(t.recordLength));
        ++t.recordCount;
        std::uint32_t n = std::uint32_t(t.recordCount);
        for (int b = 0; b < 4; ++b) t.header[4 + b] = char((n >> (8 * b)) & 0xFF);
    } else {
        std::memcpy(t.record(i), rec, size_t(t.recordLength));
    }
    t.changed();
    ++version_;
}

void TableFile::releaseHeader()
{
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
    if (writer_) {
        DBFClose(handle(writer_));
        writer_ = nullptr;
    }
    TableData& t = *data_;
    emptyTableFile(t.path, t.shownName);
    t.records.clear();
    t.recordCount = 0;
    for (int b = 0; b < 4; ++b) t.header[4 + b] = 0;
    t.changed();
    ++version_;
}

void outdateMappedTables(const QString& path)
{
    if (path.isEmpty()) return;
    for (const std::weak_ptr<TableData>& w : mappedTables())
        if (const auto t = w.lock(); t && t->path == path) t->outdated = true;
}

void emptyTableFile(const QString& path, const QString& shownName)
{
    outdateMappedTables(path);
    qint64 size = 0;
    QByteArray head = readHeaderBytes(path, shownName, size);
    Layout l = checkLayout(head, size, shownName, false);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) throw EDatabaseError(tr("Table %1 is read only.").arg(shownName));
    for (int b = 4; b < 8; ++b) head[b] = 0;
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
    const std::string damage = shpio::checkDbfFile(QFile::encodeName(canon).toStdString(), header);
    if (!damage.empty())
        throw EDatabaseError(tr("Table %1 is damaged: %2.").arg(shown, QString::fromStdString(damage)));
    detail::outdateMappedTables(canon);
    QFile f(canon);
    const char zero = 0;
    if (!f.open(QIODevice::ReadWrite) || !f.seek(kIndexFlagOffset) || f.write(&zero, 1) != 1)
        throw EDatabaseError(tr("Cannot write to table %1.").arg(shown));
}

} // namespace bde
