/*
 * Ownership trees of components, and string lists that can keep themselves sorted. An owner
 * deletes what it holds, and each component has at most one owner. List edits store items directly
 * or through AddRaw, report moved positions through shifted, and then signal OnChange, which
 * BeginUpdate and EndUpdate merge into one call. Sorted lists depend on AnsiCompareText for both
 * insertion and the binary search in Find, so their items must stay in that order.
 */
#include "vcl/classes.h"

#include <win/path.h>
#include <win/text.h>
#include <win/language.h>

#include <QFile>

#include <algorithm>

namespace vcl {

Exception::Exception(const QString& message) : std::runtime_error(message.toStdString()) {}

EListError::EListError(int index) : Exception(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

namespace {

// Folds the Latin letters with accents to their base letter, upper case.
QChar foldSlow(QChar c)
{
    // Form D splits an accented letter into base and marks, so the first character is the base: é
    // gives e, then E.
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    QChar base = decomposed.isEmpty() ? c : decomposed.at(0);
    // U+00DF has no decomposition, so it is mapped by hand.
    if (c == QChar(0x00DF)) base = QLatin1Char('S');
    return base.toUpper();
}

// Lists are compared often (sorted inserts); the Latin range is looked up.
QChar baseLetter(QChar c)
{
    // Built once, on the first call; characters from U+0250 up take the slow path each time.
    static const auto table = [] {
        std::vector<char16_t> t(0x250);
        for (char16_t i = 0; i < t.size(); ++i) t[i] = foldSlow(QChar(i)).unicode();
        return t;
    }();
    return c.unicode() < table.size() ? QChar(table[c.unicode()]) : foldSlow(c);
}

} // namespace

// Compares in three passes: base letters, then length, then accents. "E" and "É" tie on the first
// two and differ on the third, so they are not duplicates, while "abc" and "ABC" give 0. Length
// outranks accents: "É" comes before "Ea".
int AnsiCompareText(const QString& a, const QString& b)
{
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const QChar x = baseLetter(a.at(i)), y = baseLetter(b.at(i));
        if (x != y) return x.unicode() < y.unicode() ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Same letters: the unaccented form first.
    for (int i = 0; i < n; ++i) {
        const QChar x = a.at(i).toUpper(), y = b.at(i).toUpper();
        if (x != y) return x.unicode() < y.unicode() ? -1 : 1;
    }
    return 0;
}

// ---- TComponent ---------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Newest first. The child is taken off the list and its owner_ cleared before the delete, so
    // its destructor does not call back into RemoveComponent; the list is read afresh each round
    // because a child's destructor may change it.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
    // Leaves the owner's list, which would otherwise delete this component a second time.
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount()) throw EListError(index);
    return components_[size_t(index)];
}

TComponent* TComponent::FindComponent(const QString& name) const
{
    // Unnamed components would all match an empty name.
    if (name.isEmpty()) return nullptr;
    for (TComponent* c : components_)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

int TComponent::ComponentIndex() const
{
    if (!owner_) return -1;
    const auto& v = owner_->components_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void TComponent::InsertComponent(TComponent* c)
{
    if (!c || c->owner_ == this) return;
    // Leaves the old owner first, so that two owners never delete the same component.
    if (c->owner_) c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
}

// Only detaches: the component lives on, and deleting it falls to the caller unless another owner
// takes it.
void TComponent::RemoveComponent(TComponent* c)
{
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it == components_.end()) return;
    components_.erase(it);
    c->owner_ = nullptr;
}

// ---- TStrings ---------------------------------------------------------------------

TStrings::TStrings(const TStrings& other)
    : TObject(), Duplicates(other.Duplicates), items_(other.items_), sorted_(other.sorted_)
{}

TStrings& TStrings::operator=(const TStrings& other)
{
    if (this != &other) Assign(other);
    return *this;
}

void TStrings::check(int index) const
{
    if (index < 0 || index >= Count()) throw EStringListError(index);
}

QString TStrings::Strings(int index) const
{
    check(index);
    return items_[size_t(index)].text;
}

void TStrings::SetStrings(int index, const QString& s)
{
    check(index);
    // Replacing a text in place could break the order Find searches by.
    if (sorted_) throw EStringListError(QStringLiteral("Operation not allowed on sorted string list"));
    items_[size_t(index)].text = s;
    Changed();
}

TObject* TStrings::Objects(int index) const
{
    check(index);
    return items_[size_t(index)].object;
}

void TStrings::SetObjects(int index, TObject* o)
{
    check(index);
    items_[size_t(index)].object = o;
    Changed();
}

// Stores an item without any notice; callers run shifted and Changed themselves. In a sorted list
// Duplicates decides what an equal text does: dupIgnore returns the existing index and leaves
// Count unchanged, which is how callers detect it. An unsorted list appends and never consults
// Duplicates.
int TStrings::AddRaw(const QString& s, TObject* o)
{
    int index = Count();
    if (sorted_) {
        if (Find(s, index)) {
            if (Duplicates == dupIgnore) return index;
            if (Duplicates == dupError)
                throw EStringListError(QStringLiteral("String list does not allow duplicates"));
            // Equal texts keep the order of their arrival.
            while (index < Count() && AnsiCompareText(items_[size_t(index)].text, s) == 0) ++index;
        }
    }
    items_.insert(items_.begin() + index, Item{s, o});
    return index;
}

int TStrings::Add(const QString& s) { return AddObject(s, nullptr); }

int TStrings::AddObject(const QString& s, TObject* o)
{
    const int before = Count();
    const int index = AddRaw(s, o);
    if (Count() != before) {
        // Positions are reported before Changed, so that OnChange handlers run after the shift has
        // been passed on.
        shifted(index, +1);
        Changed();
    }
    return index;
}

void TStrings::Insert(int index, const QString& s) { InsertObject(index, s, nullptr); }

void TStrings::InsertObject(int index, const QString& s, TObject* o)
{
    if (sorted_) throw EStringListError(QStringLiteral("Operation not allowed on sorted string list"));
    // Count() itself is allowed and appends.
    if (index < 0 || index > Count()) throw EStringListError(index);
    items_.insert(items_.begin() + index, Item{s, o});
    shifted(index, +1);
    Changed();
}

void TStrings::Delete(int index)
{
    check(index);
    items_.erase(items_.begin() + index);
    shifted(index, -1);
    Changed();
}

void TStrings::Clear()
{
    if (items_.empty()) return;
    items_.clear();
    // -1 with 0 stands for a change that is no single insertion or deletion.
    shifted(-1, 0);
    Changed();
}

void TStrings::Exchange(int a, int b)
{
    check(a);
    check(b);
    std::swap(items_[size_t(a)], items_[size_t(b)]);
    shifted(-1, 0);
    Changed();
}

void TStrings::Move(int from, int to)
{
    check(from);
    check(to);
    Item it = items_[size_t(from)];
    items_.erase(items_.begin() + from);
    // `to` is the final position, counted after the removal: moving 0 to 2 in A, B, C leaves B, C
    // and then gives B, C, A.
    items_.insert(items_.begin() + to, it);
    shifted(-1, 0);
    Changed();
}

// Copies texts and object pointers, but keeps this list's own sorting and Duplicates; going
// through AddRaw puts the items in this list's order.
void TStrings::Assign(const TStrings& other)
{
    if (this == &other) return;
    BeginUpdate();
    items_.clear();
    for (const Item& it : other.items_) AddRaw(it.text, it.object);
    shifted(-1, 0);
    // AddRaw signals nothing, so the change is marked by hand for EndUpdate to report.
    pending_ = true;
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& other)
{
    BeginUpdate();
    for (const Item& it : other.items_) {
        const int before = Count();
        const int index = AddRaw(it.text, it.object);
        // Reported per item, since the items already here stay and only move.
        if (Count() != before) shifted(index, +1);
    }
    pending_ = true;
    EndUpdate();
}

int TStrings::IndexOf(const QString& s) const
{
    // The two branches match differently: the sorted one by AnsiCompareText, the other by a plain
    // case-insensitive comparison. With equal texts both return the first.
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].text.compare(s, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(TObject* o) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].object == o) return i;
    return -1;
}

// Needs a sorted list. Sets index to the first item not below `s`, which is the insertion point
// when nothing matches.
bool TStrings::Find(const QString& s, int& index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = AnsiCompareText(items_[size_t(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // Goes on leftwards after a match to reach the first equal item. For "b" in a, b, b,
            // c: mid 1 matches, hi becomes 0, mid 0 is lower, so lo ends at 1.
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    index = lo;
    return found;
}

void TStrings::Sort()
{
    // Stable, so equal texts keep their relative order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return AnsiCompareText(a.text, b.text) < 0; });
    shifted(-1, 0);
    Changed();
}

void TStrings::SetSorted(bool v)
{
    if (sorted_ == v) return;
    sorted_ = v;
    if (v) Sort();
}

QString TStrings::Text() const
{
    QString out;
    for (const Item& it : items_) {
        out += it.text;
        // The last line gets a break too, and SetText adds no empty item for it.
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TStrings::SetText(const QString& text)
{
    BeginUpdate();
    items_.clear();
    int start = 0;
    const int n = text.size();
    while (start < n) {
        int i = start;
        while (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n')) ++i;
        AddRaw(text.mid(start, i - start), nullptr);
        // CR LF, a lone CR and a lone LF each end one line: "a\r\n\r\nb" gives "a", an empty item
        // and "b".
        if (i < n && text.at(i) == QLatin1Char('\r')) ++i;
        if (i < n && text.at(i) == QLatin1Char('\n')) ++i;
        start = i;
    }
    shifted(-1, 0);
    pending_ = true;
    EndUpdate();
}

QString TStrings::CommaText() const
{
    QStringList parts;
    for (const Item& it : items_) {
        const QString& s = it.text;
        // Empty items are quoted, as are those with blanks, commas or quotes, because SetCommaText
        // splits at blanks as well as commas.
        bool quote = s.isEmpty();
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"')) quote = true;
        if (quote) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << s;
        }
    }
    return parts.join(QLatin1Char(','));
}

void TStrings::SetCommaText(const QString& text)
{
    BeginUpdate();
    items_.clear();
    int i = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= ' ') ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside quotes is one quote character; a single one ends the
                    // item.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // Stops at once on a comma, so ",a" starts with an empty item.
            while (i < n && text.at(i).unicode() > ' ' && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        AddRaw(item, nullptr);
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // A comma at the very end announces one more, empty item: "a," gives two.
            if (i == n) AddRaw(QString(), nullptr);
        }
    }
    shifted(-1, 0);
    pending_ = true;
    EndUpdate();
}

void TStrings::LoadFromFile(const QString& fileName)
{
    QFile f(win::resolvePath(fileName));
    // Fails before SetText, so the list keeps its contents when the file cannot be opened.
    if (!f.open(QIODevice::ReadOnly)) throw EFOpenError(win::translated("Cannot open file %1").arg(fileName));
    SetText(win::fromCp1252(f.readAll()));
}

void TStrings::SaveToFile(const QString& fileName) const
{
    QFile f(win::resolvePath(fileName));
    // Opening already empties an existing file, so a later write failure does not bring its old
    // text back.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(win::translated("Cannot create file %1").arg(fileName));
    const QByteArray bytes = win::toCp1252(Text());
    if (f.write(bytes) != bytes.size())
        throw EFCreateError(win::translated("Cannot create file %1").arg(fileName));
}

void TStrings::BeginUpdate() { ++updates_; }

void TStrings::EndUpdate()
{
    if (updates_ > 0) --updates_;
    // Nested updates signal only at the outermost end, and only when something changed. pending_
    // is cleared before the call, so a handler may start an update of its own.
    if (updates_ == 0 && pending_) {
        pending_ = false;
        if (OnChange) OnChange();
    }
}

QStringList TStrings::toStringList() const
{
    QStringList out;
    out.reserve(Count());
    for (const Item& it : items_) out << it.text;
    return out;
}

// The new items carry no objects; a sorted list still orders them through AddRaw.
void TStrings::setStringList(const QStringList& list)
{
    BeginUpdate();
    items_.clear();
    for (const QString& s : list) AddRaw(s, nullptr);
    shifted(-1, 0);
    pending_ = true;
    EndUpdate();
}

void TStrings::Changed()
{
    if (updates_ > 0) {
        pending_ = true;
        return;
    }
    if (OnChange) OnChange();
}

} // namespace vcl
