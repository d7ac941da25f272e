// The driver database: a token stream of properties and conditional groups.
#include <zucore/zuDriverDatabase.h>
#include <zucore/zuReport.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Qel::Gfx {

using namespace Qel::Core;

// Reads a text of settings and conditional groups into a tree of tokens, and later writes the
// settings whose conditions hold into a registry section. load parses and checks into a separate
// list and joins it to _tokens only at the end, so a text that fails to parse or check adds
// nothing. applySettings walks the tree in text order and asks evaluate about each group it
// reaches. evaluate draws on the capability manager and on the parameters stored by
// setSubProperty, so both have to be set before the settings are applied.
zuDriverDatabase* zuDriverDatabase::getGlobal()
{
    // The static is built on the first call, once even with several threads. It keeps the
    // reference, so callers get a borrowed pointer and must not release it.
    static zuSmartPointer<zuDriverDatabase> global = zuAdopt(_instantiate());
    return global;
}

namespace {
std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Accepts the text only if all of it is a number, with true as 1 and false as 0 so that boolean
// parameters compare like numbers. "3x" is refused because strtod stops at the x, "1e999" because
// it sets errno.
bool parseNumber(const std::string& t, double& v)
{
    if (t == "true") {
        v = 1;
        return true;
    }
    if (t == "false") {
        v = 0;
        return true;
    }
    if (t.empty()) return false;
    char* end = nullptr;
    // strtod reports range errors through errno but does not clear it on success, so a stale value
    // would refuse a good number.
    errno = 0;
    v = std::strtod(t.c_str(), &end);
    return end && *end == 0 && errno == 0;
}

// ok tells an unknown operator from a comparison that is merely false. Equality is exact on
// doubles.
bool compare(double a, const std::string& op, double b, bool& ok)
{
    ok = true;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    ok = false;
    return false;
}

int capabilityByName(const std::string& n)
{
    static const struct {
        const char* name;
        int id;
    } names[] = {
        {"textureStages", zuCapabilityManager::kTextureStages},
        {"vertexShaders", zuCapabilityManager::kVertexShaders},
        {"pixelShaders", zuCapabilityManager::kPixelShaders},
        {"dot3", zuCapabilityManager::kDot3},
        {"cubeTextures", zuCapabilityManager::kCubeTextures},
    };
    for (const auto& e : names)
        if (n == e.name) return e.id;
    double v;
    // The range is tested before the cast, as converting a double outside the range of int is
    // undefined. "2.5" fails the last test because int(2.5) is 2.
    if (parseNumber(n, v) && v >= 0 && v < double(zuCapabilityManager::kCapabilityCount) &&
        v == double(int(v)))
        return int(v);
    return -1;
}

// The caller owns the returned reference: load appends the token to a list and then releases its
// own.
zuDriverToken* newToken(int kind, const std::string& name, const std::string& value, zuMemoryPool* pool)
{
    zuDriverToken* t = zuDriverToken::_instantiateFromPool(pool);
    zuDriverToken::k_kind->setFromText(t, std::to_string(kind).c_str());
    zuDriverToken::k_name->setString(t, name.c_str());
    zuDriverToken::k_value->setString(t, value.c_str());
    return t;
}
} // namespace

bool zuDriverDatabase::load(const char* text, const char* sourceName)
{
    const std::string source = sourceName ? sourceName : "";
    // Parse into fresh lists first, so that a bad text adds nothing.
    zuSmartPointer<zuObjectList> top = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    // Stack of the lists being filled: the top level at the bottom, the innermost open group last.
    // The pointers are borrowed and stay valid because each group token is already held by its
    // parent list.
    std::vector<zuObjectList*> open{top.get()};
    std::istringstream in(text ? text : "");
    std::string line;
    int lineNo = 0;
    auto fail = [&](const char* why) {
        zuReportError("driver database %s, line %d: %s", source.c_str(), lineNo, why);
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t == "}") {
            if (open.size() < 2) return fail("\"}\" without an open group");
            open.pop_back();
            continue;
        }
        if (t.rfind("when ", 0) == 0) {
            if (t.back() != '{') return fail("a group line ends with \"{\"");
            // Cuts the five characters of "when " and the closing brace: "when always {" has 13
            // characters, so substr(5, 7) gives "always " and trim drops the blank.
            std::string cond = trim(t.substr(5, t.size() - 6));
            if (cond.empty()) return fail("a group without a condition");
            zuDriverToken* g = newToken(zuDriverToken::kGroup, cond, "", getMemoryPool());
            open.back()->append(g);
            open.push_back(g->_children);
            g->release();
            continue;
        }
        // The first "=" splits, so a value may contain more of them. The line is already trimmed,
        // so eq > 0 also means that the key is not empty.
        size_t eq = t.find('=');
        if (eq == std::string::npos || eq == 0)
            return fail("expected \"key = value\", \"when <condition> {\" or \"}\"");
        std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        // Quotes keep outer blanks that trim would drop. The size test keeps a lone quote mark
        // from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        zuDriverToken* p = newToken(zuDriverToken::kProperty, key, value, getMemoryPool());
        open.back()->append(p);
        p->release();
    }
    if (open.size() != 1) {
        // A missing brace shows only at the end of the text, so the report names the line after
        // the last one read.
        ++lineNo;
        return fail("a group is not closed");
    }
    // Check every condition now, so that applying never meets a bad one.
    std::vector<zuObjectList*> lists{top.get()};
    while (!lists.empty()) {
        zuObjectList* l = lists.back();
        lists.pop_back();
        for (int i = 0; i < l->getCount(); ++i) {
            auto* tok = static_cast<zuDriverToken*>(l->get(i));
            if (tok->getKind() != zuDriverToken::kGroup) continue;
            std::istringstream c(tok->getName());
            std::string what, subject, op, value, extra;
            c >> what >> subject >> op >> value;
            bool ok =
                what == "always"
                    ? subject.empty()
                    : (what == "capability" || what == "parameter") && !value.empty() && !(c >> extra) &&
                          (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=") &&
                          (what == "parameter" || capabilityByName(subject) >= 0);
            if (!ok) {
                zuReportError("driver database %s: condition \"%s\" not understood", source.c_str(),
                              tok->getName());
                return false;
            }
            lists.push_back(tok->_children);
        }
    }
    // Loads add up: new entries go after those already held, and applySettings meets them in that
    // order.
    if (!_tokens->concatenate(top)) {
        zuReportError("driver database %s: out of memory for its entries", source.c_str());
        return false;
    }
    _sourceName = source.c_str();
    return true;
}

// Stores a parameter as text with its kind, replacing the value if the name exists. An integer may
// have any form that strtod reads as whole, so "1e3" fits kIntParameter and "3.5" does not. A
// refused value leaves the old one in place.
bool zuDriverDatabase::setSubProperty(int kind, const char* name, const char* text)
{
    if (!name || !*name || !text) return false;
    double v;
    std::string t = trim(text);
    bool ok = kind == kBoolParameter
                  ? (t == "true" || t == "false" || t == "1" || t == "0")
                  : (kind == kIntParameter || kind == kFloatParameter) && parseNumber(t, v) && t != "true" &&
                        t != "false" && (kind == kFloatParameter || v == double(int64_t(v)));
    if (!ok) {
        zuReportWarning("driver database: value \"%s\" of \"%s\" does not fit property kind %d", text, name,
                        kind);
        return false;
    }
    if (kind == kBoolParameter) t = (t == "true" || t == "1") ? "true" : "false";
    zuStringRef n(name);
    // The three lists are parallel: index i must mean the same parameter in each, so they are set
    // and appended together.
    for (int i = 0; i < _parameterNames->getCount(); ++i) {
        if (_parameterNames->get(i) == n) {
            _parameterValues->set(i, zuStringRef(t));
            _parameterKinds->set(i, kind);
            return true;
        }
    }
    _parameterNames->append(n);
    _parameterValues->append(zuStringRef(t));
    _parameterKinds->append(kind);
    return true;
}

// kind and text are left alone when the name is not found.
bool zuDriverDatabase::getSubProperty(const char* name, int& kind, std::string& text) const
{
    zuStringRef n(name ? name : "");
    for (int i = 0; i < _parameterNames->getCount(); ++i) {
        if (_parameterNames->get(i) == n) {
            kind = _parameterKinds->get(i);
            text = _parameterValues->get(i).c_str();
            return true;
        }
    }
    return false;
}

// Returns false both for a condition that does not hold and for one it cannot read; only the
// second is reported.
bool zuDriverDatabase::evaluate(const char* condition) const
{
    std::istringstream c(condition ? condition : "");
    std::string what, subject, op, value;
    c >> what >> subject >> op >> value;
    if (what == "always") return true;
    double rhs, lhs;
    bool ok = false;
    if (parseNumber(value, rhs)) {
        if (what == "capability") {
            int id = capabilityByName(subject);
            if (id >= 0) {
                if (_capabilities) {
                    lhs = _capabilities->query(id);
                } else {
                    // With no manager set, each capability query asks a new default manager,
                    // released at the end of this block.
                    zuSmartPointer<zuCapabilityManager> defaults =
                        zuAdopt(zuCapabilityManager::_instantiate());
                    lhs = defaults->query(id);
                }
                bool result = compare(lhs, op, rhs, ok);
                if (ok) return result;
            }
        } else if (what == "parameter") {
            int kind;
            std::string text;
            // An unset parameter makes the condition false without a report, whatever the
            // operator: "parameter x != 1" does not hold while x is unset.
            if (!getSubProperty(subject.c_str(), kind, text)) return false;
            if (parseNumber(text, lhs)) {
                bool result = compare(lhs, op, rhs, ok);
                if (ok) return result;
            }
        }
    }
    zuReportError("driver database: condition \"%s\" not understood", condition ? condition : "");
    return false;
}

// Returns the number of writes, so a key written twice counts twice.
int zuDriverDatabase::applySettings(zuRegistry* registry, int section, bool overwrite) const
{
    if (!registry || section < 0 || section >= registry->getSectionCount()) return 0;
    int written = 0;
    // Work list of (list, index) so that deep nesting costs no recursion.
    std::vector<std::pair<const zuObjectList*, int>> stack{{_tokens.get(), 0}};
    while (!stack.empty()) {
        auto& [list, i] = stack.back();
        if (i >= list->getCount()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before any push: emplace_back may reallocate the stack, after which
        // list and i would dangle.
        auto* tok = static_cast<const zuDriverToken*>(list->get(i++));
        if (!tok) continue;
        // A group that fails is skipped with everything nested in it; one that holds is walked
        // before the entries that follow it.
        if (tok->getKind() == zuDriverToken::kGroup) {
            if (evaluate(tok->getName())) stack.emplace_back(tok->_children.get(), 0);
        } else if (overwrite || !registry->hasKey(section, tok->getName())) {
            registry->setValue(section, tok->getName(), tok->getValue());
            ++written;
        }
    }
    return written;
}

void zuCapabilityManager::setDriverDatabase(zuDriverDatabase* db)
{
    if (db) db->setCapabilityManager(this);
}

ZU_CLASS(zuDriverToken, zuObject, ZU_CONCRETE, ZU_FIELD(kind), ZU_FIELD(name), ZU_FIELD(value),
         ZU_FIELD(children).created())
ZU_CLASS(zuDriverDatabase, zuObject, ZU_CONCRETE, ZU_FIELD(sourceName), ZU_FIELD(tokens).created(),
         ZU_FIELD(parameterNames).created(), ZU_FIELD(parameterValues).created(),
         ZU_FIELD(parameterKinds).created())

} // namespace Qel::Gfx
