/*
 * Implements a data set over one dBase table file, with its record orders kept in memory. doOpen()
 * takes the file and buildOrder() lists the live record numbers, by position or by index key; the
 * current row is a place in that list. Reads go through currentBytes(), which gives the edit
 * buffer during a change and the file's record otherwise. Edit() or Append() fills the buffer,
 * fieldWrite() changes it, and doPost() writes it and moves the record within the order. Several
 * tables may share the file, so syncOrder() compares versions and rebuilds when needed.
 */
#include "bde/table.h"

#include "dbf_file.h"

#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace bde {

namespace {
QString tr(const char* s) { return win::translated(s); }
} // namespace

namespace detail {

// One part of a record's sort key.
struct KeyPart {
    // Set for a blank cell and for a numeric cell that cannot be read as a number; the other
    // members are then ignored.
    bool null = true;
    double number = 0;
    // A field fills either the number or the text. The unused one is equal on both sides, so
    // comparePart() needs no field type.
    QByteArray text;
};
using Key = std::vector<KeyPart>;

// Nulls come first and equal each other. Texts compare by their bytes, which for an unfolded field
// are those of the table's own encoding.
int comparePart(const KeyPart& a, const KeyPart& b)
{
    if (a.null != b.null) return a.null ? -1 : 1;
    if (a.null) return 0;
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    int c = a.text.compare(b.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Compares the first `parts` parts (all when -1).
int compareKeys(const Key& a, const Key& b, int parts = -1)
{
    // The comparison stops at the shorter key, so a key {12} equals {12, 3}. FindKey() relies on
    // such prefixes.
    std::size_t n = parts < 0 ? a.size() : std::size_t(parts);
    for (std::size_t i = 0; i < n && i < a.size() && i < b.size(); ++i)
        if (int c = comparePart(a[i], b[i])) return c;
    return 0;
}

// Names compared without regard to case or accents.
QByteArray foldName(const QString& s)
{
    QString trimmed = s.trimmed();
    bool ascii = true;
    for (QChar c : trimmed) ascii = ascii && c.unicode() < 0x80;
    // A shortcut for plain names, giving the same bytes as the long way below.
    if (ascii) return trimmed.toLatin1().toUpper();
    // Decomposing splits "ã" into "a" and a combining tilde, which the loop drops: "São Paulo"
    // becomes "SAO PAULO".
    QString d = trimmed.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c.toUpper());
    return out.toUtf8();
}

struct SortField {
    int field = 0;
    // True when the text is compared through foldName() instead of by its raw bytes.
    bool folded = false;
};

// The sequence in which a table's live records are shown. In physical order `rows` ascends by
// record number and `keys` stays empty. In a keyed order `rows` is sorted by less(), and `keys` is
// indexed by record number, not by row. The binary searches depend on this, so a listed record's
// key must not change while the record stays in `rows`.
struct Order {
    bool physical = true;
    std::vector<SortField> sort; // key fields first, then tie breakers
    int keyParts = 0;            // how many of `sort` are the index key
    bool unique = false;
    std::vector<int> rows; // record numbers in order
    std::vector<Key> keys; // per record number (keyed orders)
    // The file's version when this order was last brought up to date; syncOrder() compares it.
    std::uint64_t version = 0;

    // `rec` may point to a record of the file or to the edit buffer, which lets doPost() test a
    // key before writing it.
    Key keyOf(const TableData& t, const char* rec) const
    {
        Key k(sort.size());
        for (std::size_t i = 0; i < sort.size(); ++i) {
            const SortField& s = sort[i];
            KeyPart& p = k[i];
            const FieldInfo& f = t.fields[std::size_t(s.field)];
            if (f.numeric()) {
                p.null = !shpio::parseCellNumber(cellView(trimRight(t.raw(rec, s.field))), p.number);
            } else if (s.folded) {
                p.text = foldName(t.codec.decode(trimRight(t.raw(rec, s.field))));
                p.null = p.text.isEmpty();
            } else {
                QByteArrayView v = trimRight(t.raw(rec, s.field));
                // A copy, because the key is kept after the record's bytes have changed.
                p.text = QByteArray(v.data(), v.size());
                p.null = p.text.isEmpty();
            }
        }
        return k;
    }

    // Equal keys fall back to the record number, so records 4 and 9 with one key stay in that
    // order. No two records tie, which lets positionOf() find exactly the one it seeks.
    bool less(int a, int b) const
    {
        int c = compareKeys(keys[std::size_t(a)], keys[std::size_t(b)]);
        return c != 0 ? c < 0 : a < b;
    }

    void build(const TableData& t)
    {
        rows.clear();
        keys.clear();
        for (int i = 0; i < t.recordCount(); ++i)
            if (!t.deleted(i)) rows.push_back(i);
        if (physical) return;
        // Deleted records get a slot too, left empty, so that record numbers index `keys`
        // directly.
        keys.resize(std::size_t(t.recordCount()));
        for (int i : rows) keys[std::size_t(i)] = keyOf(t, t.record(i));
        std::sort(rows.begin(), rows.end(), [this](int a, int b) { return less(a, b); });
    }

    // Position of a record in `rows`, -1 when absent.
    int positionOf(int rec) const
    {
        if (physical) {
            auto it = std::lower_bound(rows.begin(), rows.end(), rec);
            return it != rows.end() && *it == rec ? int(it - rows.begin()) : -1;
        }
        if (rec < int(keys.size())) {
            auto it =
                std::lower_bound(rows.begin(), rows.end(), rec, [this](int a, int b) { return less(a, b); });
            if (it != rows.end() && *it == rec) return int(it - rows.begin());
        }
        // A record that its key did not lead to is searched for one by one before it is reported
        // absent.
        auto it = std::find(rows.begin(), rows.end(), rec);
        return it == rows.end() ? -1 : int(it - rows.begin());
    }

    // A record other than `self` whose index key equals `key`, or -1.
    int duplicateOf(const Key& key, int self) const
    {
        // Only the index key is compared, not the tie breakers. Rows sorted by the whole key are
        // also sorted by its first parts, so the search holds.
        auto it = std::lower_bound(rows.begin(), rows.end(), key, [this](int r, const Key& k) {
            return compareKeys(keys[std::size_t(r)], k, keyParts) < 0;
        });
        for (; it != rows.end(); ++it) {
            if (compareKeys(keys[std::size_t(*it)], key, keyParts) != 0) break;
            // Posting a record with its key unchanged meets the record itself, which is no
            // violation.
            if (*it != self) return *it;
        }
        return -1;
    }

    bool hasDuplicates() const
    {
        // Sorting puts equal keys side by side, so comparing neighbours is enough. Two blank keys
        // count as equal.
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (compareKeys(keys[std::size_t(rows[i - 1])], keys[std::size_t(rows[i])], keyParts) == 0)
                return true;
        return false;
    }

    // Record `rec` was added or rewritten; returns its new position.
    int update(const TableData& t, int rec, bool added)
    {
        if (physical) {
            if (added) rows.push_back(rec);
            return positionOf(rec);
        }
        if (!added) {
            // The old place is found through the old key, so this must come before the key is
            // replaced below.
            int pos = positionOf(rec);
            if (pos >= 0) rows.erase(rows.begin() + pos);
        }
        // The record must already be in the file: its number has to lie below recordCount(), and
        // its key is read from there.
        if (keys.size() < std::size_t(t.recordCount())) keys.resize(std::size_t(t.recordCount()));
        keys[std::size_t(rec)] = keyOf(t, t.record(rec));
        // With keys A, C, B for records 0, 1, 2 the rows are 0, 2, 1. If record 0 becomes D, it is
        // taken out, leaving 2, 1, and goes in at the end: the result is 2.
        auto it =
            std::upper_bound(rows.begin(), rows.end(), rec, [this](int a, int b) { return less(a, b); });
        return int(rows.insert(it, rec) - rows.begin());
    }
};

} // namespace detail

using detail::Order;

// ---- Index definitions ---------------------------------------------------------------

const TIndexDef* TIndexDefs::find(const QString& name) const
{
    // The pointer leads into defs_ and holds only until the list changes.
    for (const TIndexDef& d : defs_)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

void TIndexDefs::AddIndex(const QString& name, const QString& fields, TIndexOptions options)
{
    if (name.trimmed().isEmpty() || fields.trimmed().isEmpty())
        throw EDatabaseError(tr("An index needs a name and fields."));
    TIndexDef def{name, fields, options};
    for (qsizetype i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            defs_.removeAt(i);
            break;
        }
    defs_.append(def);
    if (owner_ && owner_->Active()) {
        try {
            // The definition must be in the list by now, since buildOrder() looks it up there by
            // name.
            owner_->indexAdded(def);
        } catch (...) {
            defs_.removeLast();
            throw;
        }
    }
}

// ---- TTable -------------------------------------------------------------------------

TTable::TTable() { IndexDefs.owner_ = this; }

TTable::~TTable()
{
    // Closed here because a virtual call from the base class's destructor would no longer reach
    // this class. An exception leaving a destructor would end the program, so it is dropped.
    try {
        Close();
    } catch (...) {}
}

void TTable::setDatabaseName(const QString& folder)
{
    // filePath() is worked out from the folder and the name on each call, so both stay fixed while
    // the file they led to is open.
    if (Active())
        throw EDatabaseError(tr("%1: cannot change the database of an open table.").arg(displayName()));
    databaseName_ = folder;
}

void TTable::setTableName(const QString& name)
{
    if (Active()) throw EDatabaseError(tr("%1: cannot change the name of an open table.").arg(displayName()));
    tableName_ = name;
}

void TTable::setExclusive(bool on)
{
    if (Active())
        throw EDatabaseError(tr("%1: cannot change the access of an open table.").arg(displayName()));
    exclusive_ = on;
}

void TTable::setIndexName(const QString& name)
{
    if (!Active()) {
        // Not checked yet: an unknown name raises only when doOpen() builds the order.
        indexName_ = name;
        return;
    }
    checkBrowseMode();
    QString old = indexName_;
    // Set before the build because buildOrder() reads the name from this member.
    indexName_ = name;
    try {
        buildOrder();
    } catch (...) {
        indexName_ = old;
        buildOrder();
        throw;
    }
    // The old row number means nothing in the new order.
    resetPosition();
}

QString TTable::filePath() const
{
    // A name without an extension gets one: "x" becomes "x.dbf", while "x.dbf" stays as it is.
    QString name = tableName_;
    if (win::ExtractFileExt(name).isEmpty()) name += QStringLiteral(".dbf");
    QString full = databaseName_.isEmpty() ? name : win::joinPath(databaseName_, name);
    return win::resolvePath(full);
}

QString TTable::displayName() const { return tableName_.isEmpty() ? QStringLiteral("Table") : tableName_; }

bool TTable::Exists() const { return !detail::canonicalFile(filePath()).isEmpty(); }

std::vector<TDataSet::FieldLayout> TTable::doOpen()
{
    if (tableName_.trimmed().isEmpty()) throw EDatabaseError(tr("Missing table name."));
    QString canon = detail::canonicalFile(filePath());
    if (canon.isEmpty()) throw EDatabaseError(tr("Table does not exist: %1.").arg(displayName()));
    file_ = detail::TableFile::open(canon, displayName(), exclusive_);
    try {
        // An order that cannot be built, for instance for an unknown index name, gives the file
        // back; otherwise a table that failed to open would keep holding it.
        buildOrder();
    } catch (...) {
        file_->release();
        file_.reset();
        throw;
    }
    std::vector<FieldLayout> entries;
    for (const detail::FieldInfo& f : file_->data().fields)
        entries.push_back({f.name, f.fieldType(), f.width, f.decimals});
    return entries;
}

void TTable::BeginWrites()
{
    checkActive();
    // Calls are not counted: a second BeginWrites() does nothing, and the first EndWrites() ends
    // the hold.
    if (writesBegun_) return;
    file_->holdHeader();
    writesBegun_ = true;
}

void TTable::EndWrites()
{
    if (!file_ || !writesBegun_) return;
    // Cleared before the call, so that doClose() does not release the header a second time if this
    // one raises.
    writesBegun_ = false;
    file_->releaseHeader();
}

void TTable::doClose()
{
    order_.reset();
    buffer_.clear();
    editRecord_ = -1;
    if (file_ && writesBegun_) {
        writesBegun_ = false;
        try {
            file_->releaseHeader();
        } catch (const EDatabaseError&) {
            // The file's close below writes the header again.
        }
    }
    if (file_) {
        file_->release();
        file_.reset();
    }
}

// Picks the sort fields from indexName_: none for a blank name, those of a matching definition in
// IndexDefs, or else those of a built-in name. The order is built aside and replaces order_ only
// at the end, so a failure leaves the previous one in place.
void TTable::buildOrder()
{
    const detail::TableData& t = file_->data();
    auto o = std::make_unique<Order>();
    auto fieldOr = [&](const char* name, int fallback) {
        int i = detail::findField(t.fields, QString::fromLatin1(name));
        return i >= 0 ? i : fallback;
    };
    auto notFound = [&] {
        return EDatabaseError(tr("%1: index '%2' not found.").arg(displayName(), indexName_));
    };
    int nFields = int(t.fields.size());
    QString name = indexName_.trimmed();
    if (name.isEmpty()) {
        o->physical = true;
    } else if (const TIndexDef* def = IndexDefs.find(name)) {
        o->physical = false;
        o->unique = def->Options & (ixUnique | ixPrimary);
        // "UF;NOME" gives two sort fields, both part of the key.
        for (const QString& fn : def->Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            int i = detail::findField(t.fields, fn.trimmed());
            if (i < 0) throw EDatabaseError(tr("%1: field '%2' not found.").arg(displayName(), fn.trimmed()));
            o->sort.push_back({i, false});
        }
        o->keyParts = int(o->sort.size());
    } else {
        QString n = name.toLower();
        int field = -1;
        if (n == QLatin1String("cod")) {
            field = fieldOr("ID_", 0);
        } else if (n == QLatin1String("codnome")) {
            // Takes NAME1_, failing that NOME, failing that the second field, which a table of one
            // field does not have.
            int nameField = fieldOr("NAME1_", fieldOr("NOME", 1));
            if (nameField >= nFields) throw notFound();
            o->physical = false;
            o->sort.push_back({nameField, true});
            o->keyParts = 1;
            // Sorts records of one name by ID_, or by the first field if there is none. It is
            // outside keyParts, so FindKey() searches by the name alone.
            o->sort.push_back({fieldOr("ID_", 0), false});
        } else if (n == QLatin1String("cont")) {
            field = detail::findField(t.fields, QStringLiteral("CONT"));
            // Without a CONT field the records stay in physical order: field is still negative,
            // and the key setup below is skipped.
            if (field < 0) o->physical = true;
        } else if (n == QLatin1String("uf") || n == QLatin1String("rm")) {
            field = 0;
        } else if (n == QLatin1String("meso")) {
            field = 1;
        } else if (n == QLatin1String("micro")) {
            field = 2;
        } else {
            throw notFound();
        }
        // The built-in names may point to a fixed position that a table with few fields lacks.
        if (field >= nFields) throw notFound();
        if (field >= 0) {
            o->physical = false;
            o->sort.push_back({field, false});
            o->keyParts = 1;
        }
    }
    o->build(t);
    // Checked on the finished order, as hasDuplicates() needs sorted rows.
    if (o->unique && o->hasDuplicates()) throw EDatabaseError(tr("%1: key violation.").arg(displayName()));
    o->version = file_->version();
    order_ = std::move(o);
}

void TTable::indexAdded(const TIndexDef& def)
{
    checkBrowseMode();
    QString saved = indexName_;
    indexName_ = def.Name;
    try {
        buildOrder(); // checks the fields and, with ixUnique, the keys
    } catch (...) {
        indexName_ = saved;
        buildOrder();
        throw;
    }
    indexName_ = saved;
    // The trial build has already replaced order_, so the order of the active index is built
    // again.
    buildOrder();
}

void TTable::syncOrder() const
{
    // Another TTable on the same file wrote: rebuild, keep the record.
    if (!order_ || order_->version == file_->version()) return;
    // Reading methods such as rowCount() are const but may still have to refresh the order.
    auto* self = const_cast<TTable*>(this);
    // Read before the rebuild, while the row number still refers to the old list.
    int rec = currentRecord();
    self->buildOrder();
    int pos = rec >= 0 ? order_->positionOf(rec) : -1;
    if (pos >= 0)
        self->setRow(pos);
    else
        self->resetPosition();
}

int TTable::rowCount() const
{
    if (!order_) return 0;
    syncOrder();
    return int(order_->rows.size());
}

int TTable::currentRecord() const
{
    // Does not call syncOrder(), which itself uses this method to read the old order.
    if (!order_ || row() < 0 || row() >= int(order_->rows.size())) return -1;
    return order_->rows[std::size_t(row())];
}

const char* TTable::currentBytes() const
{
    // During a change the fields read back what was just written, before it reaches the file.
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) return buffer_.constData();
    syncOrder();
    int rec = currentRecord();
    if (rec < 0) throw EDatabaseError(tr("%1: no current record.").arg(displayName()));
    return file_->data().record(rec);
}

bool TTable::fieldIsNull(int field) const
{
    return detail::fieldIsNull(file_->data(), currentBytes(), field);
}

QString TTable::fieldText(int field) const { return detail::fieldText(file_->data(), currentBytes(), field); }

double TTable::fieldNumber(int field) const
{
    return detail::fieldNumber(file_->data(), currentBytes(), field);
}

void TTable::fieldWrite(int field, const QString* text, const double* number)
{
    // A text takes precedence over a number; with neither, the cell is emptied. Only the buffer
    // changes, and the file waits for doPost().
    const detail::TableData& t = file_->data();
    char* rec = buffer_.data();
    if (text)
        detail::storeText(t, rec, field, *text);
    else if (number)
        detail::storeNumber(t, rec, field, *number);
    else
        detail::storeNull(t, rec, field);
}

// Moves to the first record whose key begins with `values`. Fewer values than key fields search by
// the leading ones, and surplus values are ignored. When nothing matches, it returns false and
// sets no new row.
bool TTable::FindKey(const QStringList& values)
{
    checkBrowseMode();
    syncOrder();
    if (order_->physical || order_->keyParts == 0)
        throw EDatabaseError(tr("%1: no index is active for the key search.").arg(displayName()));
    const detail::TableData& t = file_->data();
    int parts = std::min<int>(int(values.size()), order_->keyParts);
    if (parts == 0) return false;
    detail::Key probe(static_cast<std::size_t>(parts));
    for (int i = 0; i < parts; ++i) {
        const detail::SortField& s = order_->sort[std::size_t(i)];
        detail::KeyPart& p = probe[std::size_t(i)];
        QString v = values[i];
        if (t.fields[std::size_t(s.field)].numeric()) {
            // The part stays null, so an empty value finds a record whose cell is blank.
            if (v.trimmed().isEmpty()) continue;
            if (!shpio::parseCellNumber(detail::cellView(v.toLatin1()), p.number)) return false;
            p.null = false;
        } else if (s.folded) {
            p.text = detail::foldName(v);
            p.null = p.text.isEmpty();
        } else {
            // Encoded and trimmed like the cells in keyOf(), so that both sides compare byte for
            // byte.
            QByteArray b = t.codec.encode(v);
            QByteArrayView trimmed = detail::trimRight(b);
            p.text = QByteArray(trimmed.data(), trimmed.size());
            p.null = p.text.isEmpty();
        }
    }
    const auto& rows = order_->rows;
    // With the index "codnome", "são paulo" is searched as "SAO PAULO"; of several such records
    // the one sorted first by the tie breaker is found.
    auto it = std::lower_bound(rows.begin(), rows.end(), probe, [&](int r, const detail::Key& k) {
        return detail::compareKeys(order_->keys[std::size_t(r)], k, parts) < 0;
    });
    if (it == rows.end() || detail::compareKeys(order_->keys[std::size_t(*it)], probe, parts) != 0)
        return false;
    setRow(int(it - rows.begin()));
    return true;
}

void TTable::Edit()
{
    checkActive();
    if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) return;
    // An empty table has nothing to edit, so a new record is begun. rowCount() also brings the
    // order up to date for the lines below.
    if (rowCount() == 0) {
        Append();
        return;
    }
    int rec = currentRecord();
    const detail::TableData& t = file_->data();
    buffer_ = QByteArray(t.record(rec), t.recordLength);
    // The record number is kept, not the row, because a write through another table may move the
    // row before doPost().
    editRecord_ = rec;
    setState(TDataSetState::dsEdit);
}

void TTable::Append()
{
    checkBrowseMode();
    const detail::TableData& t = file_->data();
    // Blanks are what empty cells hold in a dBase record.
    buffer_ = QByteArray(t.recordLength, ' ');
    editRecord_ = -1;
    setState(TDataSetState::dsInsert);
}

void TTable::doPost()
{
    // Brings in records written by other tables first, so that the duplicate check and the update
    // work on current rows.
    syncOrder();
    detail::TableData& t = file_->data();
    bool added = State() == TDataSetState::dsInsert;
    // Numbers start at 0, so in a table of 10 records a new one becomes record 10.
    int rec = added ? t.recordCount() : editRecord_;
    if (order_->unique) {
        // Tested before anything is written: a violation leaves the file as it was and the buffer
        // still filled.
        detail::Key k = order_->keyOf(t, buffer_.constData());
        if (order_->duplicateOf(k, rec) >= 0)
            throw EDatabaseError(tr("%1: key violation.").arg(displayName()));
    }
    // The first byte of a dBase record is its deletion mark; a blank means the record is live.
    buffer_[0] = ' ';
    file_->write(rec, buffer_.constData());
    // Follows the write because update() reads the new key from the file's record.
    int pos = order_->update(t, rec, added);
    // update() has already placed this write, so syncOrder() need not rebuild the order for it.
    order_->version = file_->version();
    buffer_.clear();
    editRecord_ = -1;
    setRow(pos);
}

void TTable::doCancel()
{
    // The change lived in the buffer alone, so dropping it is enough.
    buffer_.clear();
    editRecord_ = -1;
}

void TTable::EmptyTable()
{
    if (Active()) {
        if (file_->users() > 1) throw EDatabaseError(tr("Table is busy: %1.").arg(displayName()));
        // A pending change must go first, as the record it belongs to is about to disappear.
        Cancel();
        file_->empty();
        buildOrder();
        resetPosition();
        return;
    }
    QString canon = detail::canonicalFile(filePath());
    if (canon.isEmpty()) throw EDatabaseError(tr("Table does not exist: %1.").arg(displayName()));
    // A closed table has no file_ of its own to ask, so users of the file are looked up by its
    // path.
    if (detail::TableFile::isOpen(canon)) throw EDatabaseError(tr("Table is busy: %1.").arg(displayName()));
    detail::emptyTableFile(canon, displayName());
}

void TTable::CreateTable(const QList<TFieldDef>& fields)
{
    if (Active()) throw EDatabaseError(tr("%1: cannot create an open table.").arg(displayName()));
    // Qualified because the member of the same name hides the free function.
    bde::CreateTable(filePath(), fields);
}

} // namespace bde
