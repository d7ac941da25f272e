/*
 * Matches the dump's literals, counts and quoted names against the root's file and tests texture
 * names for steps out of the folder. A match that fails midway leaves the position where it
 * stopped, so a caller that wants a second attempt must save the position and seek back. Failures
 * are noted with the root and returned as false, which lets callers chain the checks.
 */
#include "xmldumpreader.h"

#include <cctype>

namespace Qel::Exp::xmldump {

bool staysInFolder(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        // Whole steps are compared, so a..b/c passes and a/../b does not.
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

long shortestLine(const char* pattern)
{
    long n = 0;
    for (const char* p = pattern; *p; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p))) continue;
        // A conversion counts as one byte: "<shader type=%d>" gives 14.
        if (*p == '%' && p[1]) ++p;
        ++n;
    }
    return n;
}

Reader::Reader(zuImpSceneGraphBuilder* root)
    : _root(root), _file(root ? root->getFileXML() : nullptr), _length(0)
{
    if (_file && _file->isOpen()) _length = _file->getLength();
}

bool Reader::text(const char* literal)
{
    int c;
    do c = _file->readChar();
    while (c >= 0 && std::isspace(c));
    for (const char* p = literal; *p; ++p) {
        // The loop above has already read the first character.
        if (p != literal) c = _file->readChar();
        if (c != static_cast<unsigned char>(*p)) return false;
    }
    return true;
}

bool Reader::expect(const char* literal)
{
    return text(literal) || fail(std::string("expected \"") + literal + "\"");
}

bool Reader::countFits(long long count, const char* entryPattern)
{
    if (count < 0) return fail("a count is negative");
    const long rest = _length - tell();
    // Dividing avoids an overflow of the product. With 100 bytes left and 14 per entry, 7 fit and
    // 8 do not.
    if (count > rest / shortestLine(entryPattern)) return fail("a count is larger than the file can hold");
    return true;
}

bool Reader::count(const char* open, const char* entryPattern, int& n)
{
    n = 0;
    if (!fields(open, 1, &n)) return fail(std::string("expected \"") + open + "\"");
    return expect(">") && countFits(n, entryPattern);
}

bool Reader::quotedName(std::string& name)
{
    name.clear();
    if (_file->readChar() != '"') return fail("a name does not start with a double quote");
    for (;;) {
        const int c = _file->readChar();
        if (c < 0) return fail("a name is not terminated");
        if (c == '"') return true;
        if (name.size() >= size_t(zuImpSceneGraphBuilder::kMaxXMLNameLength))
            return fail("a name is longer than 4096 bytes");
        name += char(c);
    }
}

} // namespace Qel::Exp::xmldump
