// The rest of a ZUB file written without its large memory blocks: the
// writer (zuZUBFile::writeUnsealedToMemory with a copier) leaves their
// bytes out and lists where they go; the copier then puts the file
// together in steps, so that a caller that must hold a lock while the
// objects are read can hold it for one step at a time.
//
// Only blocks whose owners count their changes (zuObject::
// getBlockChangeCount) are left out; the file is the objects' state at
// the write, or nothing when a listed block changed before the last step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qel::Core {

class zuObject;
class zuMetaField;

class zuZUBBlockCopier {
public:
    // Blocks smaller than this are written with the rest of the file.
    static constexpr size_t kSmallestListedBlock = size_t(4) << 10;

    zuZUBBlockCopier() = default;
    zuZUBBlockCopier(const zuZUBBlockCopier&) = delete;
    zuZUBBlockCopier& operator=(const zuZUBBlockCopier&) = delete;
    // Drops the references release() would drop: destroy the copier under
    // the lock that guards the objects, or call release() first.
    ~zuZUBBlockCopier();

    // True when every byte of the file (but its checksum) was appended.
    bool isDone() const { return _appended == _written.size() && _next == _blocks.size(); }
    // The bytes of the whole file without its checksum.
    size_t getFileBytes() const { return _written.size() + _listedBytes; }

    // Under the lock that guards the objects: appends the next bytes of the
    // file to `body` (empty before the first call), at most `most` of them
    // (at least one). False when a listed block was replaced, resized or
    // changed since the write (the bytes are then of no use and the copier
    // appends nothing more); the step that appends the last bytes checks
    // every listed block.
    bool appendNext(std::string& body, size_t most);
    // Without the lock: continues the checksum over the bytes appended to
    // `body` since the last call.
    void sumAppended(const std::string& body);
    // After isDone: the checksum appended, as zuZUBFile::sealWrittenMemory
    // appends it.
    void seal(std::string& body);
    // Under the lock: drops the references to the blocks' owners and
    // forgets the write.
    void release();

    // Internal, for the file writer: forgets the last write (under the
    // lock), then takes the bytes written and the blocks left out.
    void start();
    std::string& written() { return _written; }
    // The block `field` of `owner` (which is referenced until release)
    // belongs at the current end of written(); its bytes are counted in
    // getListedBytes. `changes` is the owner's block change count.
    void listBlock(zuObject* owner, const zuMetaField* field, uint32_t changes);
    size_t getListedBytes() const { return _listedBytes; }

private:
    struct Block {
        zuObject* owner;
        const zuMetaField* field;
        const unsigned char* data;
        int32_t count;
        uint32_t changes;
        size_t bytes;
        size_t writtenAt; // where in _written the block's bytes belong
    };
    bool stillListed(const Block& b) const;
    bool allStillListed() const;

    std::string _written;
    std::vector<Block> _blocks;
    size_t _listedBytes = 0;
    // How far the appending came: the bytes of _written, the block and the
    // bytes of that block; the bytes of the body the checksum covers.
    size_t _appended = 0;
    size_t _next = 0;
    size_t _blockAppended = 0;
    size_t _summed = 0;
    uint32_t _checksum = 0;
    bool _failed = false;
};

} // namespace Qel::Core
