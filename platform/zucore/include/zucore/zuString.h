// Pooled strings (zuStringRef: one shared, counted entry per text in the
// internal string pool, compared by identity) and string objects
// (zuStringObj: an owned, editable text with the path helpers).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace Qel::Core {

struct zuStringEntry; // refcount, length, text

// One pointer wide; all-zero is the empty (null) string, so it may be a field.
class zuStringRef {
public:
    zuStringRef() = default;
    zuStringRef(const char* text);
    zuStringRef(const char* text, size_t length);
    zuStringRef(const std::string& text) : zuStringRef(text.data(), text.size()) {}
    zuStringRef(const zuStringRef& o);
    zuStringRef(zuStringRef&& o) noexcept : _e(o._e) { o._e = nullptr; }
    ~zuStringRef();
    zuStringRef& operator=(const zuStringRef& o);
    zuStringRef& operator=(zuStringRef&& o) noexcept;
    zuStringRef& operator=(const char* text) { return *this = zuStringRef(text); }

    // "" for the null string.
    const char* c_str() const;
    const char* getString() const { return c_str(); }
    operator const char*() const { return c_str(); }
    size_t length() const;
    bool isNull() const { return _e == nullptr; }
    bool isEmpty() const { return length() == 0; }
    // References held on this text's pool entry (0 for null).
    int getRefCount() const;
    // Identity compare: one entry per text, so equal texts are one entry.
    bool operator==(const zuStringRef& o) const { return _e == o._e; }
    bool operator!=(const zuStringRef& o) const { return _e != o._e; }
    // Handle order (stable within a run, not alphabetical).
    bool operator<(const zuStringRef& o) const { return _e < o._e; }
    const zuStringEntry* handle() const { return _e; }

private:
    zuStringEntry* _e = nullptr;
};

// The default internal string pool.
class zuInternalStringPool {
public:
    // Number of distinct texts alive.
    static size_t getEntryCount();
};

class zuStringObj {
public:
    zuStringObj() = default;
    zuStringObj(const char* t) { set(t); }
    zuStringObj(const std::string& t) : _s(t) {}
    void set(const char* t) { _s = t ? t : ""; }
    void set(const char* t, size_t n) { _s.assign(t ? t : "", t ? n : 0); }
    const char* c_str() const { return _s.c_str(); }
    const char* getString() const { return _s.c_str(); }
    operator const char*() const { return _s.c_str(); }
    const std::string& str() const { return _s; }
    size_t length() const { return _s.size(); }
    bool isEmpty() const { return _s.empty(); }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list args);
    void append(const char* t) { _s += t ? t : ""; }
    void insertBefore(const char* t) { _s.insert(0, t ? t : ""); }
    void toLower();
    bool operator==(const char* t) const { return _s == (t ? t : ""); }

    // Path helpers: '/' and '\' are both separators; the extension is the
    // part after the last '.' of the file-name part only.
    void appendFileExtension(const char* ext); // "x" + "zub" or ".zub" -> "x.zub"
    // Removes the extension when it is at most maxLength characters long
    // (0: any length).
    void removeFileExtension(int maxLength = 0);
    void keepFileExtension();                       // "a/b.zub" -> "zub"
    void keepPathFromFileName();                    // "a/b.zub" -> "a/"
    void removePathFromFileName();                  // "a/b.zub" -> "b.zub"
    std::string getFileName() const;                // file-name part
    bool checkFileExtension(const char* ext) const; // case-insensitive

private:
    std::string _s;
};

} // namespace Qel::Core
