/*
 * Keeps tokens that pair a transform name with a transform source, sorted by name and without
 * duplicates, so that lookups can use a binary search. Adding a token finds its place with the
 * same search and refuses a name already present. Lookups by name feed patchAnimation, which sets
 * the sources on the transforms of a graph, while attemptResolve goes from a source back to its
 * name by a linear scan. The order is restored after a file is read, and a token's name must not
 * change while it is in the list, or the search may miss it.
 */
#include <zusg/zuAnimationInfo.h>
#include <zusg/zuTransform.h>

#include <zucore/zuDirectory.h>
#include <zucore/zuReport.h>

#include "nodewalk.h"

#include <cstring>

namespace Qel::Sg {

using Qel::Core::zuAdopt;

namespace {
int compareNames(const char* a, const char* b)
{
    // A null name compares as an empty one, so unnamed tokens sort first and count as duplicates
    // of each other.
    const int c = std::strcmp(a ? a : "", b ? b : ""); // unsigned bytes, as strcmp compares
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Gives the shared comparison the argument types that the list's sort expects.
int compareTokens(const zuObject* a, const zuObject* b)
{
    return zuAnimationInfo::compareTokenFunction(a, b);
}

// The index of the token named `name`, or -(insertion point) - 1.
int findTokenIndex(const zuAnimationTokenList* list, const char* name)
{
    int lo = 0, hi = list->getCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const zuAnimationToken* t = list->get(mid);
        const int c = compareNames(t ? t->getTransformName() : "", name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The extra 1 keeps a miss at position 0 apart from a hit at index 0. Searching a, c, e for d
    // ends with lo = 2 and returns -3, which addToken turns back into -(-3) - 1 = 2.
    return -lo - 1;
}
} // namespace

int zuAnimationInfo::compareTokenFunction(const void* a, const void* b)
{
    auto* ta = static_cast<const zuAnimationToken*>(a);
    auto* tb = static_cast<const zuAnimationToken*>(b);
    return compareNames(ta ? ta->getTransformName() : "", tb ? tb->getTransformName() : "");
}

bool zuAnimationInfo::addToken(zuAnimationToken* token)
{
    if (!token) return false;
    const int at = findTokenIndex(_data, token->getTransformName());
    if (at >= 0) return false;
    return _data->insert(-at - 1, token);
}

bool zuAnimationInfo::addToken(const char* name, zuTransformSource* source)
{
    // The name is checked before a token is made, so a taken name costs no allocation; the other
    // overload then searches again for the insertion point.
    if (findTokenIndex(_data, name) >= 0) return false;
    zuSmartPointer<zuAnimationToken> t = zuAdopt(zuAnimationToken::_instantiateFromPool(getMemoryPool()));
    t->setTransformName(name);
    t->setSource(source);
    return addToken(t);
}

zuAnimationToken* zuAnimationInfo::getToken(unsigned int i) const
{
    return i < unsigned(_data->getCount()) ? _data->get(int(i)) : nullptr;
}

zuTransformSource* zuAnimationInfo::getSource(const char* name) const
{
    // A null name finds nothing here, although the comparison would treat it as equal to an empty
    // one.
    if (!name) return nullptr;
    const int at = findTokenIndex(_data, name);
    return at >= 0 ? _data->get(at)->getSource() : nullptr;
}

zuObject* zuAnimationInfo::resolve(const char* name) { return getSource(name); }

bool zuAnimationInfo::attemptResolve(Qel::Core::zuDirectory* directory, void* object)
{
    if (!directory || !object) return false;
    for (int i = 0, n = _data->getCount(); i < n; ++i) {
        zuAnimationToken* t = _data->get(i);
        // Sources are matched by address, and if several tokens share one, the first in name order
        // gives the entry its name.
        if (t && t->getSource() == object)
            return directory->addExternalEntry(this, t->getTransformName(), t->getSource());
    }
    return false;
}

Qel::Core::zuResult zuAnimationInfo::patchAnimation(zuNode* node)
{
    if (!node) return Qel::Core::kFailure;
    zuVisitNodesOnce(node, [this](zuNode* n) {
        auto* tr = zuTransform::dynamicCast(n);
        if (!tr) return;
        // A null source on an existing token is handled like a missing token, since getSource
        // returns null for both.
        if (zuTransformSource* found = getSource(n->getName())) {
            tr->setTransformSource(found);
        } else if (tr->getTransformSource()) {
            zuReportWarning("animation info \"%s\": transform \"%s\" has no token, its source is removed",
                            getName(), n->getName());
            // A source that this info does not know is taken off, so that after patching no
            // visited transform still follows an earlier animation.
            tr->setTransformSource(nullptr);
        }
    });
    return Qel::Core::kSuccess;
}

void zuAnimationInfo::postFileRead()
{
    zuInfo::postFileRead();
    // Sorted and unique again, whatever order the file gave.
    _data->removeAllByValue(nullptr);
    // Sorting comes before the duplicate pass because that pass compares neighbours only, and
    // equal names must be adjacent for it to find them.
    _data->sort(&compareTokens);
    // Running backwards keeps the indexes still to be visited valid after a removal. Of equal
    // names the first in sorted order stays: a, b, b, c loses the entry at index 2.
    for (int i = _data->getCount() - 1; i > 0; --i)
        if (compareTokenFunction(_data->get(i - 1), _data->get(i)) == 0) _data->remove(i);
}

ZU_CLASS(zuAnimationToken, Qel::Core::zuObject, ZU_CONCRETE, ZU_FIELD(transformName), ZU_FIELD(source))
ZU_CLASS(zuAnimationTokenList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAnimationInfo, Qel::Core::zuInfo, ZU_CONCRETE, ZU_FIELD(data).created().needed())

} // namespace Qel::Sg
