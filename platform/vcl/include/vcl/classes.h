// Base classes of the census window layer: objects, components with owners,
// the class library's exceptions and string lists.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---- Exceptions ----------------------------------------------------------------
// The program's handlers let these reach Application->HandleException, which
// shows the text in the class library's error box.

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(int index);
    explicit EListError(const QString& message) : Exception(message) {}
};
class EStringListError : public EListError {
public:
    using EListError::EListError;
};
// "Cannot focus a disabled or invisible window" and similar misuse.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
// "Grid index out of range".
class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
// File errors of the streaming functions (LoadFromFile / SaveToFile).
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Text compare of the class library's sorted lists: case and accents are
// secondary ("a" < "á" < "B" < "b" is not how it goes: "a" = "A" first, then
// the accented form, then the next letter).
int AnsiCompareText(const QString& a, const QString& b);

// ---- Components -------------------------------------------------------------------

// A component belongs to its owner, which deletes it. Names are unique per
// owner by convention only (FindComponent returns the first match).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    QString Name;
    int Tag = 0;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    // Throws EListError when the index is out of range.
    TComponent* Components(int index) const;
    // Case-insensitive name lookup among the owned components; nullptr if none.
    TComponent* FindComponent(const QString& name) const;
    int ComponentIndex() const;

    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};

// ---- String lists -------------------------------------------------------------------

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The class library's string list (one class stands for TStrings and
// TStringList). Indices are 0-based; a bad index raises EListError.
// Controls that keep lines (list boxes, memos, combo boxes) own one and learn
// of every change through OnChange.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings& other);
    TStrings& operator=(const TStrings& other);

    int Count() const { return int(items_.size()); }
    QString Strings(int index) const;
    void SetStrings(int index, const QString& s);
    QString operator[](int index) const { return Strings(index); }
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* o);

    // In a sorted list Add inserts at the sorted place; Insert is refused.
    int Add(const QString& s);
    int AddObject(const QString& s, TObject* o);
    void Insert(int index, const QString& s);
    void InsertObject(int index, const QString& s, TObject* o);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(const TStrings& other);
    void AddStrings(const TStrings& other);
    // Case-insensitive, as the class library compares list texts; -1 if absent.
    int IndexOf(const QString& s) const;
    int IndexOfObject(TObject* o) const;
    // Binary search of a sorted list (index of the match or insertion point).
    bool Find(const QString& s, int& index) const;
    void Sort();

    bool Sorted() const { return sorted_; }
    void SetSorted(bool v);
    TDuplicates Duplicates = dupIgnore;

    // Lines each followed by CR LF.
    QString Text() const;
    // Splits at CR LF, LF or CR.
    void SetText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);

    // Windows-1252 files with CR LF line ends. Windows paths are resolved
    // through the path layer. Failures raise EFOpenError / EFCreateError.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    void BeginUpdate();
    void EndUpdate();

    QStringList toStringList() const;
    void setStringList(const QStringList& list);

    // Runs after every change (once per BeginUpdate/EndUpdate pair).
    std::function<void()> OnChange;
    // Runs before OnChange with where lines came or went: (index, +1) for an
    // insertion, (index, -1) for a deletion, (-1, 0) when the whole list was
    // replaced or reordered. List controls keep their selection with it.
    std::function<void(int index, int delta)> OnShift;

protected:
    void Changed();
    void shifted(int index, int delta)
    {
        if (OnShift) OnShift(index, delta);
    }
    int AddRaw(const QString& s, TObject* o);

private:
    struct Item {
        QString text;
        TObject* object = nullptr;
    };
    void check(int index) const;
    std::vector<Item> items_;
    bool sorted_ = false;
    int updates_ = 0;
    bool pending_ = false;
};

using TStringList = TStrings;

} // namespace vcl
