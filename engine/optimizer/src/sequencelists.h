// Copy-on-write for the lists of key-frame sequences: lists may be held by
// several sequences (shared by the animation passes or read so from a
// file); a pass that edits a sequence's keys first gives it its own copy of
// every list that something else also holds.
#pragma once

#include <zusg/zuTransformSource.h>

namespace Qel::Opt {

// Replaces each list of `sequence` (times, translations, rotations, scales
// and the three control-point lists) that is held by more than the sequence
// alone by a copy holding the same values.
void detachSharedLists(Qel::Sg::zuTransformSequence1_5* sequence);

// Removes the middle key frame of every run of three or more key frames
// that are equal within the tolerances; the first and last key frames stay.
// Shared lists are copied first. Answers the number of key frames removed.
int removeRepeatedKeyFrames(Qel::Sg::zuTransformSequence1_5* sequence, float translationTolerance,
                            double rotationTolerance, float eulerTolerance, float scaleTolerance);

} // namespace Qel::Opt
