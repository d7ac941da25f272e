#pragma once
// The "Models" settings: the loader's switches, its cache limit and its
// counters, shown and changed by the host. One process-wide group.
#include "nuvra/settings.h"

namespace collada {

class ModelsSettingGroup : public nuvra::SettingGroup {
public:
    ModelsSettingGroup();
    ~ModelsSettingGroup() override;

    // In this order (the order is each setting's index in the group).
    nuvra::IntSetting maxReleasableMemCacheEntries;
    nuvra::BoolSetting enableMemoryCache;
    nuvra::BoolSetting enableDiskCacheReads;
    nuvra::BoolSetting enableDiskCacheWrites;
    nuvra::BoolSetting retainZUBImages;
    nuvra::CountSetting modelFileLoadCount;
    nuvra::CountSetting modelDiskCacheHitCount;
    nuvra::CountSetting modelMemCacheHitCount;
    nuvra::CountSetting modelMemCacheEvictionCount;
    nuvra::IntSetting workQueueSize;
    nuvra::BoolSetting loadInProgress;
    nuvra::IntSetting currentTotalMemCacheEntries;
    nuvra::IntSetting releasableMemCacheEntries;
};

// The group of this library.
ModelsSettingGroup& modelsSettings();

} // namespace collada
