// Fixtures of the character tests: a skeleton whose updates are counted.
#pragma once

#include "combiner_fixture.h"

namespace sgtest {

class zuCountingSkeleton : public zuSkeleton {
    ZU_DECLARE_CLASS(zuCountingSkeleton)
public:
    void update(zuTraversal* t, zuActor* actor, const zuMatrix44f* local, zuMatrix44f* bones,
                zuMatrix44f* blend, zuAnimationModifierList* modifiers) override
    {
        ++updates;
        zuSkeleton::update(t, actor, local, bones, blend, modifiers);
    }
    int updates;
};

// A counting skeleton root - a - b - c (rest translations (i, 1, 0)),
// bones a and c with blend matrices 0 and 1.
inline zuSmartPointer<zuCountingSkeleton> makeCountingSkeleton()
{
    registerAnimationTestClasses();
    zuCountingSkeleton::zezRegister();
    zuSmartPointer<zuCountingSkeleton> s = zuAdopt(
        static_cast<zuCountingSkeleton*>(zuCountingSkeleton::getClassMetaSafe()->createInstance(nullptr)));
    s->setName("Hero");
    const char* names[] = {"root", "a", "b", "c"};
    for (int i = 0; i < 4; ++i) s->appendBone(names[i], i - 1, i == 1 ? 0 : i == 3 ? 1 : -1);
    setTestRestTranslations(s);
    s->allocateInverseJointArray(2);
    for (int k = 0; k < 2; ++k) s->getInverseJointMatrix(k)->makeIdentity();
    return s;
}

} // namespace sgtest
