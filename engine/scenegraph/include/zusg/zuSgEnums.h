// Names the whole library uses, and the scene graph's named enumerations: the namespace-level enums with
// their meta enums, and the table of every meta enum of the library. Each meta enum is built on the first
// call of its getter and lives for the rest of the run.
#pragma once

#include <zucore/zuCore.h>

namespace Qel::Sg {

using Qel::Core::zuMetaEnum;
using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;
// Class flags of the registration macro.
using Qel::Core::ZU_ABSTRACT;
using Qel::Core::ZU_CLASS_DESTRUCTOR;
using Qel::Core::ZU_CONCRETE;
using Qel::Core::ZU_USER_HOOK;

enum ZU_TRAVERSAL_SELECT_NODE_RETURN {
    ZU_SELECT_NODE_TRAVERSE = 0,
    ZU_SELECT_NODE_IGNORE = 1,
    ZU_SELECT_NODE_PASS_THROUGH = 2,
};

enum ZU_TRAVERSAL_RETURN {
    ZU_TRAVERSAL_CONTINUE = 0,
    ZU_TRAVERSAL_PRUNE = 1,
    ZU_TRAVERSAL_STOP = 2,
};

enum FIELD_MODE { PUSH = 0, PULL = 1 };

enum CameraType { CameraPoint = 0, CameraTarget = 1 };

zuMetaEnum* getZU_TRAVERSAL_SELECT_NODE_RETURNMetaEnum();
zuMetaEnum* getZU_TRAVERSAL_RETURNMetaEnum();
zuMetaEnum* getFIELD_MODEMetaEnum();
zuMetaEnum* getCameraTypeMetaEnum();

// Every meta enum of the library, in table order. Owning classes answer
// theirs through a static get<NAME>MetaEnum that forwards here; the
// enums of classes still to come are reachable here already.
enum class zuSgEnum : int {
    TraversalSelectNodeReturn,
    TraversalReturn,
    FieldMode,
    CameraType,
    NodeFlags,
    TransformTarget,
    TransformSequenceDrivenChannel,
    TransformSequenceInterpolationMethod,
    TransformSequencePlayMode,
    AnimationSequenceDrivenChannel,
    AnimationSequencePlayMode,
    MorphSequenceInterpolationMethod,
    MorphSequencePlayMode,
    TimeSwitchPlayMode,
    SorterTransparencyDrawMode,
    SorterMode,
    ShaderFactoryFileCachingMode,
    ShaderChildMode,
    MultiResolutionMeshDetailEvaluationPolicy,
    MultiResolutionMeshAttributeWeightingPolicy,
    MultiResolutionMeshVertexPlacementPolicy,
    IntersectTraversalMode,
    FrustCullTraversalFlag,
    CommonTraversalFlag,
    CompiledGraphCompileError,
    CompiledGraphPriorStateUsage,
    BillboardMode,
    BillboardProcessorMode,
    AnimationStateStatus,
    AnimationStateTransitionMode,
    AnimationStateCombineMode,
    AnimationModifierType,
    AnimationBindingReflectionType,
    Count
};
constexpr int kSgMetaEnumCount = int(zuSgEnum::Count);

zuMetaEnum* zuGetSgMetaEnum(zuSgEnum which);
// The class (or "Qel::Sg") that owns the enum.
const char* zuGetSgMetaEnumOwner(zuSgEnum which);

} // namespace Qel::Sg
