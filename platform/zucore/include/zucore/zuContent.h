// Content beyond the field table: classes whose state is not a set of
// fields (lists, images, vertex arrays) give their meta object a content
// handler, which the ZUB writer and reader, the directory walk and the
// copies use. Derived classes inherit their parent's handler.
#pragma once

#include <zucore/zuMetaObject.h>

#include <string>

namespace Qel::Core {

class zuContentWriter {
public:
    void writeU8(uint8_t v) { writeBytes(&v, 1); }
    void writeU32(uint32_t v) { writeBytes(&v, 4); }
    void writeI32(int32_t v) { writeBytes(&v, 4); }
    void writeU64(uint64_t v) { writeBytes(&v, 8); }
    void writeF32(float v) { writeBytes(&v, 4); }
    void writeF64(double v) { writeBytes(&v, 8); }
    void writeBytes(const void* p, size_t n) { _out->append(static_cast<const char*>(p), n); }
    void writeString(const char* s, size_t n);
    void writeString(const zuStringRef& s) { writeString(s.c_str(), s.length()); }
    // An object of the file (or an external reference); null is fine.
    void writeRef(const zuObject* o);

    // Internal: set up by the file writer.
    typedef uint32_t (*RefEncoder)(const zuObject*, void*);
    zuContentWriter(std::string* out, RefEncoder enc, void* ctx) : _out(out), _enc(enc), _ctx(ctx) {}

private:
    std::string* _out;
    RefEncoder _enc;
    void* _ctx;
};

class zuContentReader {
public:
    // Each answers false (and marks the reader failed) when the bytes left
    // do not hold the value.
    bool readU8(uint8_t& v) { return readBytes(&v, 1); }
    bool readU32(uint32_t& v) { return readBytes(&v, 4); }
    bool readI32(int32_t& v) { return readBytes(&v, 4); }
    bool readU64(uint64_t& v) { return readBytes(&v, 8); }
    bool readF32(float& v) { return readBytes(&v, 4); }
    bool readF64(double& v) { return readBytes(&v, 8); }
    bool readBytes(void* p, size_t n);
    bool skip(size_t n);
    bool readString(zuStringRef& s);
    // A count of elements of at least `elementBytes` bytes each that the
    // bytes left can hold; false otherwise.
    bool readCount(uint32_t& n, size_t elementBytes);
    // A reference; fails when it is out of range or the object is not of
    // `expected` (or derived; null: any).
    bool readRef(zuObject*& o, zuMetaObject* expected);
    size_t remaining() const { return _end - _p; }
    bool fail(const char* why);
    bool failed() const { return _failed; }
    const char* error() const { return _error.c_str(); }

    // Internal: set up by the file reader.
    typedef bool (*RefDecoder)(uint32_t, zuObject*&, void*);
    zuContentReader(const unsigned char* p, const unsigned char* end, RefDecoder dec, void* ctx)
        : _p(p), _end(end), _dec(dec), _ctx(ctx)
    {}
    const unsigned char* position() const { return _p; }

private:
    const unsigned char* _p;
    const unsigned char* _end;
    RefDecoder _dec;
    void* _ctx;
    bool _failed = false;
    std::string _error;
};

typedef void (*zuReferenceFn)(zuObject* referenced, void* data);

struct zuContentHandler {
    void (*write)(const zuObject* o, zuContentWriter& w) = nullptr;
    bool (*read)(zuObject* o, zuContentReader& r) = nullptr;
    // Calls fn for every object the content refers to.
    void (*references)(zuObject* o, zuReferenceFn fn, void* data) = nullptr;
};

void zuSetContentHandler(zuMetaObject* meta, const zuContentHandler* handler);
const zuContentHandler* zuGetContentHandler(const zuMetaObject* meta);

// Inside a copy (createCopy, copyFrom): the object a copied reference
// should point to: the same object for a shallow copy, the (one) copy of
// it for a deep copy.
zuObject* zuCopyReference(zuObject* referenced);
// Whether the copy under way is deep.
bool zuCopyIsDeep();

} // namespace Qel::Core
