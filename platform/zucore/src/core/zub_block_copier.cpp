// Putting a ZUB file together from the bytes its writer wrote and the
// memory blocks it left out, a step at a time.
#include <zucore/zuMemoryPool.h>
#include <zucore/zuMetaObject.h>
#include <zucore/zuObject.h>
#include <zucore/zuZUBBlockCopier.h>

#include <algorithm>
#include <zlib.h>

namespace Qel::Core {

zuZUBBlockCopier::~zuZUBBlockCopier() { release(); }

// The written bytes are cleared here because release() leaves them in place.
void zuZUBBlockCopier::start()
{
    release();
    _written.clear();
}

void zuZUBBlockCopier::release()
{
    for (const Block& b : _blocks) zuObject::release(b.owner);
    _blocks.clear();
    _listedBytes = 0;
    _appended = 0;
    _next = 0;
    _blockAppended = 0;
    _summed = 0;
    _checksum = 0;
    _failed = false;
}

// The block's place in the file is the length of _written at this call, so it must be listed
// before any byte that follows it is written. With 100 bytes written, a block of 3 elements of 12
// bytes goes in as 36 bytes at 100. A negative count is taken as empty.
void zuZUBBlockCopier::listBlock(zuObject* owner, const zuMetaField* field, uint32_t changes)
{
    const auto* block = static_cast<const zuMemoryRef<unsigned char>*>(field->getValueAddress(owner));
    const size_t bytes = size_t(std::max(0, block->_count)) * field->getElementSize();
    _blocks.push_back({owner, field, block->_data, block->_count, changes, bytes, _written.size()});
    // One count per listed block, given back in release(); it keeps the field's address readable
    // for stillListed().
    zuObject::ref(owner);
    _listedBytes += bytes;
}

// The change count catches bytes rewritten in place, which leave address and count alike. An owner
// that gives no count fails the check.
bool zuZUBBlockCopier::stillListed(const Block& b) const
{
    const auto* block = static_cast<const zuMemoryRef<unsigned char>*>(b.field->getValueAddress(b.owner));
    uint32_t changes = 0;
    return block->_data == b.data && block->_count == b.count && b.owner->getBlockChangeCount(changes) &&
           changes == b.changes;
}

bool zuZUBBlockCopier::allStillListed() const
{
    return std::all_of(_blocks.begin(), _blocks.end(), [this](const Block& b) { return stillListed(b); });
}

bool zuZUBBlockCopier::appendNext(std::string& body, size_t most)
{
    if (_failed) return false;
    // A step of 0 would append nothing, and a caller looping until done would never finish.
    most = std::max<size_t>(most, 1);
    while (most > 0 && !isDone()) {
        const size_t writtenEnd = _next < _blocks.size() ? _blocks[_next].writtenAt : _written.size();
        if (_appended < writtenEnd) {
            const size_t n = std::min(most, writtenEnd - _appended);
            body.append(_written, _appended, n);
            _appended += n;
            most -= n;
            continue;
        }
        const Block& b = _blocks[_next];
        // Checked before each piece is copied, since the owner may have replaced the memory since
        // the last step.
        if (!stillListed(b)) {
            _failed = true;
            return false;
        }
        const size_t n = std::min(most, b.bytes - _blockAppended);
        body.append(reinterpret_cast<const char*>(b.data) + _blockAppended, n);
        _blockAppended += n;
        most -= n;
        if (_blockAppended == b.bytes) {
            ++_next;
            _blockAppended = 0;
        }
    }
    // The blocks copied in earlier steps must still hold those bytes, so
    // that the file is one state of the objects.
    if (isDone() && !allStillListed()) {
        _failed = true;
        return false;
    }
    return true;
}

// Carries the CRC on from _summed, so bytes already summed must not change between calls.
void zuZUBBlockCopier::sumAppended(const std::string& body)
{
    if (_summed >= body.size()) return;
    _checksum = uint32_t(
        crc32_z(_checksum, reinterpret_cast<const Bytef*>(body.data()) + _summed, body.size() - _summed));
    _summed = body.size();
}

void zuZUBBlockCopier::seal(std::string& body)
{
    // Summed before the checksum is appended, as the reader checks all but the last four bytes.
    sumAppended(body);
    const uint32_t checksum = _checksum;
    body.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
}

} // namespace Qel::Core
