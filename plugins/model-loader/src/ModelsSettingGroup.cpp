/*
 * Holds the loader's options and running figures as one settings group, shared by the whole
 * process through modelsSettings. The loader reads its cache limit and memory cache switch here
 * and writes its counts back.
 */
#include "collada/ModelsSettingGroup.h"

namespace collada {

namespace {
constexpr int kDefaultMaxReleasableEntries = 1024;
// The two flags of a setting: a usage counter, hidden from the host's lists.
constexpr bool kCounter = true, kSetting = false;
// This is the value of the hidden flag, so false means the setting is listed.
constexpr bool kShown = false;
} // namespace

// Each setting gets this group, its name, its default and the two flags. Running totals such as
// modelMemCacheHitCount are marked as counters; values that are overwritten, such as
// workQueueSize, are not. The caches start enabled.
ModelsSettingGroup::ModelsSettingGroup()
    : nuvra::SettingGroup(QStringLiteral("Models")),
      maxReleasableMemCacheEntries(this, QStringLiteral("maxReleasableMemCacheEntries"),
                                   kDefaultMaxReleasableEntries, kSetting, kShown),
      enableMemoryCache(this, QStringLiteral("enableMemoryCache"), true, kSetting, kShown),
      enableDiskCacheReads(this, QStringLiteral("enableDiskCacheReads"), true, kSetting, kShown),
      enableDiskCacheWrites(this, QStringLiteral("enableDiskCacheWrites"), true, kSetting, kShown),
      retainZUBImages(this, QStringLiteral("retainZUBImages"), false, kSetting, kShown),
      modelFileLoadCount(this, QStringLiteral("modelFileLoadCount"), 0, kCounter, kShown),
      modelDiskCacheHitCount(this, QStringLiteral("modelDiskCacheHitCount"), 0, kCounter, kShown),
      modelMemCacheHitCount(this, QStringLiteral("modelMemCacheHitCount"), 0, kCounter, kShown),
      modelMemCacheEvictionCount(this, QStringLiteral("modelMemCacheEvictionCount"), 0, kCounter, kShown),
      workQueueSize(this, QStringLiteral("workQueueSize"), 0, kSetting, kShown),
      loadInProgress(this, QStringLiteral("loadInProgress"), false, kSetting, kShown),
      currentTotalMemCacheEntries(this, QStringLiteral("currentTotalMemCacheEntries"), 0, kSetting, kShown),
      releasableMemCacheEntries(this, QStringLiteral("releasableMemCacheEntries"), 0, kSetting, kShown)
{}

ModelsSettingGroup::~ModelsSettingGroup() = default;

ModelsSettingGroup& modelsSettings()
{
    // Built on the first call and once only, even with several threads calling.
    static ModelsSettingGroup group;
    return group;
}

} // namespace collada
