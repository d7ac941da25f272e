#include <zusg/zuGroup.h>

#include <zucore/zuDirectory.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Qel::Sg {

namespace {

// Whether `target` can be reached from the start nodes through child lists.
bool reaches(std::vector<zuNode*> todo, const zuNode* target)
{
    std::unordered_set<const zuNode*> seen;
    while (!todo.empty()) {
        zuNode* n = todo.back();
        todo.pop_back();
        if (n == target) return true;
        if (!seen.insert(n).second) continue;
        if (zuGroup* g = zuGroup::dynamicCast(n))
            for (int i = 0, c = g->getChildCount(); i < c; ++i)
                if (zuNode* ch = g->getChild(i)) todo.push_back(ch);
    }
    return false;
}

} // namespace

// ---- zuGroup ------------------------------------------------------------------

int zuGroup::getChild(const zuNode* child) const { return _childList ? _childList->find(child) : -1; }

bool zuGroup::addChildAt(int index, zuNode* child)
{
    // A group inside itself would make every walk endless.
    if (!child || child == this || !_childList || index < 0 || index > _childList->getCount()) return false;
    if (!child->addParent(this)) return false;
    _childList->insert(index, child);
    propagateFlagsUp(unsigned(child->getFlags()));
    return true;
}

int zuGroup::appendChild(zuNode* child) { return addChildAt(getChildCount(), child) ? getChildCount() : -1; }

bool zuGroup::insertChild(int index, zuNode* child) { return addChildAt(index, child); }

zuSmartPointer<zuNode> zuGroup::removeChild(int index)
{
    if (index < 0 || index >= getChildCount()) return {};
    zuSmartPointer<zuNode> child(_childList->get(index));
    if (child) child->removeParent(this);
    _childList->remove(index);
    if (child) removeFlagsUp(unsigned(child->getFlags()));
    return child;
}

int zuGroup::removeChild(zuNode* child)
{
    int index = getChild(child);
    if (index < 0 || !child) return -1;
    removeChild(index);
    return index;
}

int zuGroup::removeChildren(const std::vector<bool>& marked)
{
    const int count = std::min(getChildCount(), int(marked.size()));
    // The removed children stay alive until the list is consistent again.
    std::vector<zuSmartPointer<zuNode>> removed;
    unsigned int withdrawn = 0;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        zuNode* child = _childList->get(i);
        if (!marked[size_t(i)]) {
            if (kept != i) _childList->set(kept, child);
            ++kept;
            continue;
        }
        removed.emplace_back(child);
        if (child) {
            child->removeParent(this);
            withdrawn |= unsigned(child->getFlags());
        }
    }
    if (removed.empty()) return 0;
    // The children past the marks move down behind the kept ones.
    for (int i = count, n = getChildCount(); i < n; ++i) _childList->set(kept++, _childList->get(i));
    _childList->truncate(kept);
    if (withdrawn) removeFlagsUp(withdrawn);
    return int(removed.size());
}

void zuGroup::removeFlagsUp(unsigned int flags)
{
    unsigned int c = flags & flagMask & ~getInherantFlags();
    if (!c) return;
    unsigned int carried = 0;
    // The scan ends as soon as the children carry every flag in question.
    for (int i = 0, n = getChildCount(); i < n && (c & ~carried); ++i)
        if (zuNode* ch = getChild(i)) carried |= unsigned(ch->getFlags());
    c &= ~carried;
    if (!c) return;
    setFlags(int(c), false);
    for (int i = 0; i < getParentCount(); ++i)
        if (zuGroup* p = zuGroup::dynamicCast(getParent(i))) p->removeFlagsUp(c);
}

bool zuGroup::hasChildren() { return getChildCount() > 0; }

bool zuGroup::isTransformable() const
{
    if (getParentCount() >= 2) return false;
    for (int i = 0, n = getChildCount(); i < n; ++i)
        if (zuNode* ch = getChild(i); ch && !ch->isTransformable()) return false;
    return true;
}

void zuGroup::transform(const zuMatrix44f& m)
{
    for (int i = 0, n = getChildCount(); i < n; ++i)
        if (zuNode* ch = getChild(i)) ch->transform(m);
}

void zuGroup::postFileRead()
{
    zuNode::postFileRead();
    if (!_childList) {
        // A file may name no list; keep the invariant that a group has one.
        _childList = Qel::Core::zuAdopt(zuNodeList::_instantiateFromPool(getMemoryPool()));
        return;
    }
    // A file can make a group its own descendant; walks would never end.
    // One walk below all children finds out; only then each child is tried.
    std::vector<zuNode*> children;
    for (int i = 0, n = _childList->getCount(); i < n; ++i)
        if (zuNode* c = _childList->get(i)) children.push_back(c);
    if (reaches(children, this)) {
        for (int i = _childList->getCount() - 1; i >= 0; --i) {
            zuNode* child = _childList->get(i);
            if (child && reaches({child}, this)) {
                zuReportWarning("group \"%s\": child %d closes a cycle in the graph and is left out",
                                getName(), i);
                _childList->remove(i);
            }
        }
    }
    // Each parent list holds this group as often as this group holds the
    // child (counted in one pass: groups may have very many children). A
    // group a read has just made is in no parent list yet: its children's
    // lists are not searched for it (a child shared by very many groups of
    // the file would be searched by each of them).
    const bool madeByTheRead = Qel::Core::zuZUBFile::isRunningReadHooks();
    std::unordered_map<zuNode*, int> held;
    for (int i = 0, n = _childList->getCount(); i < n; ++i)
        if (zuNode* c = _childList->get(i)) ++held[c];
    for (const auto& [child, j] : held) {
        int k = 0;
        for (int p = 0, pc = madeByTheRead ? 0 : child->getParentCount(); p < pc; ++p)
            k += child->getParent(p) == this;
        for (; k < j; ++k) child->addParent(this);
        for (; k > j; --k) child->removeParent(this);
    }
}

void zuGroup::userRelease()
{
    for (int i = 0, n = getChildCount(); i < n; ++i)
        if (zuNode* ch = getChild(i)) ch->removeParent(this);
    zuNode::userRelease();
}

// ---- zuBitMask ------------------------------------------------------------------

namespace {
inline unsigned wordsFor(unsigned bits) { return (bits + 31u) / 32u; }
} // namespace

void zuBitMask::setBit(unsigned int i)
{
    if (i / 32 < unsigned(getCount())) getData()[i / 32] |= 1u << (i % 32);
}

void zuBitMask::clearBit(unsigned int i)
{
    if (i / 32 < unsigned(getCount())) getData()[i / 32] &= ~(1u << (i % 32));
}

void zuBitMask::toggleBit(unsigned int i)
{
    if (i / 32 < unsigned(getCount())) getData()[i / 32] ^= 1u << (i % 32);
}

bool zuBitMask::isOn(unsigned int i) const
{
    return i / 32 < unsigned(getCount()) && (getData()[i / 32] >> (i % 32)) & 1u;
}

void zuBitMask::setAll()
{
    for (int w = 0; w < getCount(); ++w) getData()[w] = 0xFFFFFFFFu;
}

void zuBitMask::clearAll()
{
    for (int w = 0; w < getCount(); ++w) getData()[w] = 0;
}

void zuBitMask::setBitCount(unsigned int n)
{
    unsigned old = _bitCount;
    if (n > old && old % 32 && old / 32 < unsigned(getCount()))
        getData()[old / 32] &= (1u << (old % 32)) - 1u; // bits above the old count start cleared
    (void)setCount(int(wordsFor(n)));                   // new words are zero
    _bitCount = unsigned(std::min<uint64_t>(n, uint64_t(getCount()) * 32u)); // fewer without the words
}

void zuBitMask::setBitCountUnsafe(unsigned int n)
{
    (void)setCount(int(wordsFor(n))); // fewer bits below without the words
    _bitCount = unsigned(std::min<uint64_t>(n, uint64_t(getCount()) * 32u));
}

void zuBitMask::addBit(bool on)
{
    unsigned i = _bitCount;
    setBitCount(i + 1);
    setBit(i, on);
}

void zuBitMask::removeBit(unsigned int i)
{
    if (i >= _bitCount) return;
    for (unsigned b = i; b + 1 < _bitCount; ++b) setBit(b, isOn(b + 1));
    setBitCount(_bitCount - 1);
}

void zuBitMask::postFileRead()
{
    zuUnsignedIntList::postFileRead();
    // Trust the words read, not the count: a count beyond them shrinks
    // (growing would let a file ask for any amount of memory).
    const unsigned words = unsigned(getCount());
    if (wordsFor(_bitCount) > words)
        _bitCount = words * 32u;
    else if (wordsFor(_bitCount) < words)
        truncate(int(wordsFor(_bitCount)));
}

// ---- zuSwitch ---------------------------------------------------------------------

void zuSwitch::fitMask()
{
    if (!_childMask) _childMask = Qel::Core::zuAdopt(zuBitMask::_instantiateFromPool(getMemoryPool()));
    _childMask->setBitCount(unsigned(getChildCount()));
}

int zuSwitch::appendChild(zuNode* child)
{
    int r = zuGroup::appendChild(child);
    fitMask();
    return r;
}

bool zuSwitch::insertChild(int index, zuNode* child)
{
    bool r = zuGroup::insertChild(index, child);
    fitMask();
    return r;
}

zuSmartPointer<zuNode> zuSwitch::removeChild(int index)
{
    zuSmartPointer<zuNode> r = zuGroup::removeChild(index);
    fitMask();
    return r;
}

int zuSwitch::removeChildren(const std::vector<bool>& marked)
{
    const int r = zuGroup::removeChildren(marked);
    fitMask();
    return r;
}

void zuSwitch::activateChild(unsigned int i)
{
    if (_childMask) _childMask->setBit(i);
}
void zuSwitch::deactivateChild(unsigned int i)
{
    if (_childMask) _childMask->clearBit(i);
}
void zuSwitch::activateAllChildren()
{
    if (_childMask) _childMask->setAll();
}
void zuSwitch::deactivateAllChildren()
{
    if (_childMask) _childMask->clearAll();
}
bool zuSwitch::isChildActive(unsigned int i) const { return _childMask && _childMask->isOn(i); }

void zuSwitch::postFileRead()
{
    zuGroup::postFileRead();
    // A mask from a file may be missing or sized for other children.
    if (!_childMask || _childMask->getBitCount() != unsigned(getChildCount())) fitMask();
}

ZU_CLASS(zuGroup, zuNode, ZU_CONCRETE, ZU_FIELD(childList).created())
ZU_CLASS(zuBitMask, Qel::Core::zuUnsignedIntList, ZU_CONCRETE, ZU_FIELD(bitCount))
ZU_CLASS(zuSwitch, zuGroup, ZU_CONCRETE, ZU_FIELD(childMask).created())
ZU_CLASS(zuSegment, zuGroup, ZU_CONCRETE)

} // namespace Qel::Sg
