// Reading the builders' XML dump: the writer's texts matched through the
// core file's scan, counts checked against what the rest of the file can
// hold, quoted names bounded, and each failure noted with the root.
#pragma once

#include <zuexp/zuImpSceneGraphBuilder.h>

#include <string>

namespace Qel::Exp::xmldump {

// Whether a texture name read from a dump stays inside the dump's folder:
// relative, without a drive and without a ".." step.
bool staysInFolder(const std::string& name);

// The fewest bytes a line of `pattern` takes: its characters other than
// white space, one per conversion.
long shortestLine(const char* pattern);

class Reader {
public:
    explicit Reader(zuImpSceneGraphBuilder* root);
    explicit operator bool() const { return _file && _file->isOpen(); }
    Qel::Core::zuFile* file() const { return _file; }
    long tell() const { return _file->tell(); }
    void seek(long at) { _file->seek(at); }
    // Seeks back to `at`; false.
    bool rewind(long at)
    {
        seek(at);
        return false;
    }
    // Notes the failure with the root; false.
    bool fail(const std::string& reason)
    {
        _root->noteXMLReadError(reason);
        return false;
    }
    // Skips white space and reads `literal` exactly.
    bool text(const char* literal);
    // As text, noting "expected ..." when it does not match.
    bool expect(const char* literal);
    void skipSpace() { _file->scanf(" "); }
    // The core file's scan after white space; true when all `n`
    // conversions were read.
    template <class... A> bool fields(const char* pattern, int n, A*... args)
    {
        skipSpace();
        return _file->scanf(pattern, args...) == n;
    }
    // A count is not negative and the rest of the file holds `count` lines
    // of `entryPattern`.
    bool countFits(long long count, const char* entryPattern);
    // "<open number=%d>" with a count that fits.
    bool count(const char* open, const char* entryPattern, int& n);
    // A double-quoted name of at most kMaxXMLNameLength bytes; the closing
    // quote is consumed.
    bool quotedName(std::string& name);

private:
    zuImpSceneGraphBuilder* _root;
    Qel::Core::zuFile* _file;
    long _length;
};

} // namespace Qel::Exp::xmldump
