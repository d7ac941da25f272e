// Small routines the builders share: sorts that carry an index array along,
// reordering of lists by an index list, an integer comparison, a reset of
// every node below a root, removal of named objects from a list and unique
// naming of extracted objects.
#pragma once

#include <zuexp/zuImpId.h>

namespace Qel::Exp {

using Qel::Core::zuFloatList;
using Qel::Core::zuIntList;
using Qel::Core::zuObjectListBase;
using Qel::Core::zuResult;
using Qel::Math::zuVec3fList;

// Sort keys[first..last] (both included) ascending; every move of a key
// moves values[] at the same index. Equal keys keep no particular order.
// The sort is an introsort: median-of-three pivots, the smaller side
// sorted first and the larger side in the loop (so the stack stays
// logarithmic), heap sort when the partitions go bad.
void sortIntKeys(int* keys, int* values, int first, int last);
void sortFloatKeys(float* keys, int* values, int first, int last);

// Null without keys. Otherwise `index` (a new list when null) gets the keys'
// count and the values 0, 1, 2, ...; the keys are sorted carrying it, and it
// is returned: for each sorted position, the position its key had before.
zuSmartPointer<zuIntList> sortIntListIndex(zuIntList* keys, zuIntList* index);
zuSmartPointer<zuIntList> sortFloatListIndex(zuFloatList* keys, zuIntList* index);

// Entry i of the list becomes old entry index[i]. kFailure, nothing changed,
// for a null list, different counts or an index entry outside the list.
zuResult permuteIntList(zuIntList* list, const zuIntList* index);
zuResult permuteVec3fList(zuVec3fList* list, const zuIntList* index);

// The first value minus the second; a difference beyond the int range is
// clamped to it, so the sign always orders the two.
int compareInts(const int* a, const int* b);

// Calls reset on every node reachable from the root, in directory order.
void resetNodes(zuObject* root);

// Removes, as long as one is found, the first object named `name`.
void removeNamedObjects(zuObjectListBase* list, const char* name);

// `name` ("noname" for null) when no other named entry of the list begins
// with it; otherwise "<name>_dup_<nn>" with nn the number of such entries.
// The result is a pooled string.
zuStringRef makeUniqueName(const char* name, const zuObject* self, const zuObjectListBase* list);

} // namespace Qel::Exp
