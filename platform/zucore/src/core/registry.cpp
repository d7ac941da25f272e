// The .ini settings registry.
#include "internal.h"

#include <zucore/zuFiles.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace Qel::Core {

namespace {
// Keeps settings as an ordered list of sections, each holding an ordered list of key and value
// texts, and converts a value to a number or flag only when it is asked for. The text parser,
// merge and the integer setter go through the text form of setValue, so of duplicate keys the last
// value wins while the first one's place and spelling stay. Names are matched by linear search
// without regard to case. Callers address sections by index, and the code here only appends
// sections, so an index holds until clear. A successful lookup marks the key as read even through
// const methods, and a new value takes the mark back.
const char* kPredefined[zuRegistry::kPredefinedCount] = {"",           "Core",      "Memory", "Files",
                                                         "SceneGraph", "Optimizer", "Images", "Render"};

std::string trim(const std::string& s)
{
    // The range from a up to b shrinks from both ends, and a < b stops both loops, so blank text
    // ends with a == b and gives an empty string. Two blanks, x, a blank and a carriage return
    // give a = 2 and b = 3.
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}
} // namespace

const char* zuRegistry::getPredefinedSectionName(int index)
{
    return (index >= 0 && index < kPredefinedCount) ? kPredefined[index] : nullptr;
}

zuRegistry::zuRegistry() { clear(); }

void zuRegistry::clear()
{
    _sections.clear();
    // The predefined sections go back in at once and in table order, so their indexes stay those
    // of getPredefinedSectionName and section 0 exists for keys that stand before a header.
    for (const char* n : kPredefined) _sections.push_back({n, {}});
}

const char* zuRegistry::getSectionName(int i) const
{
    // The text belongs to the registry; the pointer is good only while the section list stays
    // unchanged.
    return (i >= 0 && size_t(i) < _sections.size()) ? _sections[size_t(i)].name.c_str() : nullptr;
}

int zuRegistry::findSection(const char* name) const
{
    if (!name) return -1;
    for (size_t i = 0; i < _sections.size(); ++i)
        if (strcasecmp(_sections[i].name.c_str(), name) == 0) return int(i);
    return -1;
}

int zuRegistry::findSection(const char* name, bool create)
{
    int i = static_cast<const zuRegistry*>(this)->findSection(name);
    // A null name comes back as -1 even with create set, so no nameless entry is made from it.
    if (i >= 0 || !create || !name) return i;
    _sections.push_back({name, {}});
    return int(_sections.size()) - 1;
}

bool zuRegistry::load(const char* path, const char* prefix)
{
    std::string text;
    // Cleared first, so that the message of an earlier failed load does not outlive a good one. A
    // file that cannot be read leaves the sections as they were.
    _loadError.clear();
    if (!zuReadNamedFile(path, kSettingsFileKind, text, &_loadError)) return false;
    return loadFromText(text.c_str(), prefix);
}

// Adds to what is already there. The prefix goes in front of each header's name: with "A." the
// header [Core] fills section "A.Core", while keys before the first header go to section 0 without
// it. A malformed line is reported and skipped, and the result is still true.
bool zuRegistry::loadFromText(const char* text, const char* prefix)
{
    if (!text) return false;
    std::string pre = prefix ? prefix : "";
    std::istringstream in(text);
    std::string line;
    int section = 0;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so that the number in a warning is the one an editor
        // shows.
        ++lineNo;
        std::string t = trim(line);
        // A UTF-8 byte order mark would hide the first header or key. The second trim is needed
        // because the first one stopped at the mark and left the blanks behind it.
        if (lineNo == 1 && t.rfind("\xEF\xBB\xBF", 0) == 0) t = trim(t.substr(3));
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            if (close == std::string::npos) {
                zuReportWarning("settings line %d: section without ']' ignored", lineNo);
                // The current section stays in force, so the keys that follow go on into it.
                continue;
            }
            // For "[ Core ]" close is 7, the six characters between the brackets are taken and
            // trimmed to "Core"; text after the bracket is dropped.
            section = findSection((pre + trim(t.substr(1, close - 1))).c_str(), true);
            continue;
        }
        // Only the first '=' splits the line: "a = b=c" gives key "a" and value "b=c".
        size_t eq = t.find('=');
        if (eq == std::string::npos) {
            zuReportWarning("settings line %d: no '=' in \"%s\"", lineNo, t.c_str());
            continue;
        }
        std::string key = trim(t.substr(0, eq));
        std::string value = trim(t.substr(eq + 1));
        // The size test keeps a lone quote from counting as both ends, which would make the length
        // below wrap around. Trimming came before, so blanks inside the quotes are kept.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.empty()) continue;
        setValue(section, key.c_str(), value.c_str());
    }
    return true;
}

void zuRegistry::merge(const zuRegistry& other)
{
    for (const Section& s : other._sections) {
        // Sections are matched by name because the two registries may number them differently. The
        // other's values win, and keys it lacks stay here.
        int i = findSection(s.name.c_str(), true);
        for (const Key& k : s.keys) setValue(i, k.name.c_str(), k.value.c_str());
    }
}

bool zuRegistry::save(const char* path) const
{
    std::ostringstream out;
    for (const Section& s : _sections) {
        // Sections without keys leave no trace in the file.
        if (s.keys.empty()) continue;
        if (!s.name.empty()) out << '[' << s.name << "]\n";
        for (const Key& k : s.keys) out << k.name << " = " << k.value << '\n';
        out << '\n';
    }
    return zuWriteWholeFile(path, out.str());
}

int zuRegistry::getKeyCount(int section) const
{
    // A bad section counts as empty, which lets the getters below check both indexes with one
    // comparison.
    return (section >= 0 && size_t(section) < _sections.size()) ? int(_sections[size_t(section)].keys.size())
                                                                : 0;
}
const char* zuRegistry::getKeyName(int section, int i) const
{
    if (i < 0 || i >= getKeyCount(section)) return nullptr;
    return _sections[size_t(section)].keys[size_t(i)].name.c_str();
}
const char* zuRegistry::getKeyValue(int section, int i) const
{
    if (i < 0 || i >= getKeyCount(section)) return nullptr;
    return _sections[size_t(section)].keys[size_t(i)].value.c_str();
}
bool zuRegistry::wasKeyRead(int section, int i) const
{
    if (i < 0 || i >= getKeyCount(section)) return false;
    return _sections[size_t(section)].keys[size_t(i)].read.load(std::memory_order_relaxed);
}

// The lookup behind hasKey and the typed getters, so a mere hasKey also marks the key as read. The
// pointer returned is into the key itself and must not be kept across a change of the section.
const std::string* zuRegistry::find(int section, const char* key) const
{
    if (section < 0 || size_t(section) >= _sections.size() || !key) return nullptr;
    for (const Key& k : _sections[size_t(section)].keys)
        if (strcasecmp(k.name.c_str(), key) == 0) {
            // Written once: lookups of a much-read setting share its line.
            if (!k.read.load(std::memory_order_relaxed)) k.read.store(true, std::memory_order_relaxed);
            return &k.value;
        }
    return nullptr;
}

bool zuRegistry::hasKey(int section, const char* key) const { return find(section, key) != nullptr; }

bool zuRegistry::parseInt(const char* text, int& out)
{
    if (!text) return false;
    // strtol sets errno on overflow but does not clear it, so an old value would spoil the test
    // below. Base 0 takes "0x10" as 16 and "010" as 8.
    errno = 0;
    char* end = nullptr;
    long l = std::strtol(text, &end, 0);
    // Where long has 64 bits, 3000000000 passes strtol and is refused by the range test. On
    // failure out stays untouched, which parsedOrDefault relies on.
    if (end != text && *end == 0 && errno == 0 && l >= INT32_MIN && l <= INT32_MAX)
        out = int(l);
    else if (!strcasecmp(text, "true"))
        out = 1;
    else if (!strcasecmp(text, "false"))
        out = 0;
    else
        return false;
    return true;
}

bool zuRegistry::parseBool(const char* text, bool& out)
{
    if (!text) return false;
    if (!strcasecmp(text, "true") || !strcasecmp(text, "yes") || !strcasecmp(text, "on")) {
        out = true;
        return true;
    }
    if (!strcasecmp(text, "false") || !strcasecmp(text, "no") || !strcasecmp(text, "off")) {
        out = false;
        return true;
    }
    char* end = nullptr;
    long l = std::strtol(text, &end, 0);
    if (end == text || *end != 0) return false;
    // Numbers other than 0 count as true, so "2" is true and "0x0" is false.
    out = l != 0;
    return true;
}

bool zuRegistry::parseNumber(const char* text, double& out)
{
    if (!text) return false;
    char* end = nullptr;
    double d = std::strtod(text, &end);
    // The whole text must be a number: "1.5x" is refused.
    if (end == text || *end != 0) return false;
    out = d;
    return true;
}

namespace {
// The typed read of a found key: the default, replaced by the parsed text
// when it fits; false for a key that is not there.
template <class T>
bool parsedOrDefault(const std::string* text, T& out, T def, bool (*parse)(const char*, T&))
{
    // Set before parsing, because a parser leaves out alone when the text does not fit. The result
    // tells whether the key exists, not whether it parsed: "abc" read as an int gives the default
    // and true.
    out = def;
    if (!text) return false;
    parse(text->c_str(), out);
    return true;
}
} // namespace

bool zuRegistry::getValue(int section, const char* key, int& out, int def, bool) const
{
    return parsedOrDefault(find(section, key), out, def, &zuRegistry::parseInt);
}

bool zuRegistry::getValue(int section, const char* key, bool& out, bool def, bool) const
{
    return parsedOrDefault(find(section, key), out, def, &zuRegistry::parseBool);
}

bool zuRegistry::getValue(int section, const char* key, double& out, double def, bool) const
{
    return parsedOrDefault(find(section, key), out, def, &zuRegistry::parseNumber);
}

bool zuRegistry::getValue(int section, const char* key, float& out, float def, bool flag) const
{
    double d;
    bool found = getValue(section, key, d, double(def), flag);
    out = float(d);
    return found;
}

bool zuRegistry::getValue(int section, const char* key, std::string& out, const char* def, bool) const
{
    const std::string* v = find(section, key);
    out = v ? *v : std::string(def ? def : "");
    return v != nullptr;
}

bool zuRegistry::getValue(int section, const char* key, zuStringObj& out, const char* def, bool flag) const
{
    std::string s;
    bool found = getValue(section, key, s, def, flag);
    out = zuStringObj(s);
    return found;
}

bool zuRegistry::getValue(int section, const char* key, zuStringRef& out, const char* def, bool flag) const
{
    std::string s;
    bool found = getValue(section, key, s, def, flag);
    out = zuStringRef(s);
    return found;
}

bool zuRegistry::getValue(int section, const char* key, zuStringRefList* out, bool) const
{
    const std::string* v = find(section, key);
    // A missing key leaves the caller's list as it was; a null list turns the call into a test for
    // the key.
    if (!v || !out) return v != nullptr;
    out->removeAll();
    size_t start = 0;
    // "a, ,b" gives "a" and "b", as blank items are dropped. After a closing comma start equals
    // the size, which substr still accepts and returns as empty text.
    while (start <= v->size()) {
        size_t comma = v->find(',', start);
        std::string item =
            trim(v->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) out->append(zuStringRef(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

void zuRegistry::setValue(int section, const char* key, const char* value)
{
    if (section < 0 || size_t(section) >= _sections.size() || !key) return;
    auto& keys = _sections[size_t(section)].keys;
    for (Key& k : keys)
        if (strcasecmp(k.name.c_str(), key) == 0) {
            k.value = value ? value : "";
            // The new value has not been looked up yet, so wasKeyRead starts again from false.
            k.read = false;
            return;
        }
    keys.emplace_back(key, value ? value : "");
}

void zuRegistry::setValue(int section, const char* key, int value)
{
    setValue(section, key, std::to_string(value).c_str());
}

bool zuRegistry::removeKey(int section, const char* key)
{
    if (section < 0 || size_t(section) >= _sections.size() || !key) return false;
    auto& keys = _sections[size_t(section)].keys;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (strcasecmp(it->name.c_str(), key) == 0) {
            // Later keys move down by one, so an index loop that removes keys must not step on
            // after a removal.
            keys.erase(it);
            return true;
        }
    return false;
}

} // namespace Qel::Core
