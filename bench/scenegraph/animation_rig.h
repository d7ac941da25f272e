// The bone tree and animations of the per-frame animation benchmarks.
#pragma once

#include "animation_fixture.h"
#include "animation_sequences.h"

#include <string>
#include <utility>
#include <vector>

namespace animbench {

// Names "bone<i>" of `count` bones.
inline std::vector<std::string> boneNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("bone" + std::to_string(i));
    return names;
}

// The bones as (name, parent) pairs in a tree of two-child branches; the
// pairs point into `names`, which must outlive them.
inline std::vector<std::pair<const char*, int>> boneTree(const std::vector<std::string>& names)
{
    std::vector<std::pair<const char*, int>> bones;
    for (int i = 0; i < int(names.size()); ++i)
        bones.emplace_back(names[size_t(i)].c_str(), i == 0 ? -1 : (i - 1) / 2);
    return bones;
}

// `count` animations "anim<a>", each with a sequence track for every bone.
inline std::vector<Qel::Core::zuSmartPointer<Qel::Sg::zuAnimation>>
makeAnimations(const std::vector<std::string>& names, int count)
{
    using namespace Qel::Sg;
    const int bones = int(names.size());
    const std::vector<Track> tracks = makeTracks(bones * count);
    std::vector<Qel::Core::zuSmartPointer<zuAnimation>> animations;
    for (int a = 0; a < count; ++a) {
        auto anim = sgtest::make<zuAnimation>(("anim" + std::to_string(a)).c_str());
        for (int b = 0; b < bones; ++b) {
            auto t = sgtest::make<zuAnimationTrack>(names[size_t(b)].c_str());
            t->setSource(makeSequence(tracks[size_t(a * bones + b)]));
            anim->addTrack(t, true);
        }
        anim->setDuration(int64_t(kSpanSeconds * 1e9));
        animations.push_back(anim);
    }
    return animations;
}

} // namespace animbench
