// The memory cache: converted models by the key of their URL, for the life
// of the loader.
#include <zusg/zuSg.h>

#include "collada/CacheRules.h"
#include "collada/ModelLoader.h"

namespace collada {

int ModelLoader::findMemoryCacheEntry(const QString& key) const { return memoryCacheIndex.value(key, -1); }

int ModelLoader::memoryCacheSize() const
{
    nuvra::CSMutex own(lock);
    return int(memoryCache.size());
}

zuNode* ModelLoader::lookupMemoryCache(const QString& url, zuObject* target, const QString& source)
{
    if (!settings.enableMemoryCache) return nullptr;
    const QString key = memoryCacheKey(url);
    // An empty time means a miss here and no store in storeMemoryCache. It is fetched before the
    // scene locks are taken, so they are not held while it is worked out.
    const std::optional<qint64> time = sourceTime(url, key, creationTime);
    if (!time) return nullptr;
    SceneLocks locks(*this);
    const int index = findMemoryCacheEntry(key);
    if (index < 0) return nullptr;
    const MemoryCacheEntry& entry = memoryCache[std::size_t(index)];
    // A null source accepts any entry; a different source is a miss that leaves the entry in
    // place.
    if (!source.isNull() && entry.source != source) return nullptr;
    // With an entry made at 100, a source time of 150 drops the entry and misses, while 100 still
    // hits.
    if (entry.time < *time) {
        // The source changed since the model was made.
        removeMemoryCacheEntry(index);
        return nullptr;
    }
    zuNode* node = entry.node;
    attachToTarget(target, node, entry.textures, false, nullptr);
    settings.modelMemCacheHitCount++;
    return node;
}

void ModelLoader::storeMemoryCache(const QString& url, zuNode* node, zuTextureList* textures,
                                   const QString& source)
{
    if (!settings.enableMemoryCache || !node) return;
    const QString key = memoryCacheKey(url);
    const std::optional<qint64> time = sourceTime(url, key, creationTime);
    if (!time) return;
    SceneLocks locks(*this);
    const int index = findMemoryCacheEntry(key);
    if (index >= 0) {
        MemoryCacheEntry& entry = memoryCache[std::size_t(index)];
        // Storing the same node again changes nothing, not even the entry's time.
        if (entry.node.get() == node) return;
        entry.time = *time;
        entry.node = node;
        entry.textures = textures;
        entry.source = source.isNull() ? url : source;
        return;
    }
    // Evicting before the new entry is added keeps it out of the candidates. The pass takes the
    // scene locks a second time, so they must allow nesting.
    evictMemoryCache();
    MemoryCacheEntry entry;
    entry.node = node;
    entry.key = key;
    entry.time = *time;
    entry.textures = textures;
    entry.source = source.isNull() ? url : source;
    memoryCacheIndex.insert(key, int(memoryCache.size()));
    memoryCache.push_back(std::move(entry));
    settings.currentTotalMemCacheEntries = int(memoryCache.size());
}

void ModelLoader::evictMemoryCache()
{
    SceneLocks locks(*this);
    std::vector<EvictionCandidate> candidates;
    candidates.reserve(memoryCache.size());
    for (const MemoryCacheEntry& e : memoryCache) candidates.push_back({e.node.get(), e.node->getRefCount()});
    const EvictionPlan plan = planEviction(std::move(candidates), settings.maxReleasableMemCacheEntries);
    // Each removal moves the last entry into the gap, so the plan must order its indices to stay
    // right as it goes, as highest first does.
    for (int index : plan.removals) {
        removeMemoryCacheEntry(index);
        settings.modelMemCacheEvictionCount++;
    }
    settings.releasableMemCacheEntries = plan.survivors;
}

void ModelLoader::removeMemoryCacheEntry(int index)
{
    SceneLocks locks(*this);
    if (index < 0 || std::size_t(index) >= memoryCache.size()) return;
    const std::size_t last = memoryCache.size() - 1;
    // The key goes first, while the entry is still in its slot. Then the last entry fills the gap:
    // with four entries, removing index 1 moves entry 3 to 1 and points its key there. Lookups
    // rely on the index and the vector agreeing.
    memoryCacheIndex.remove(memoryCache[std::size_t(index)].key);
    if (std::size_t(index) != last) {
        memoryCache[std::size_t(index)] = std::move(memoryCache[last]);
        memoryCacheIndex.insert(memoryCache[std::size_t(index)].key, index);
    }
    memoryCache.pop_back();
    settings.currentTotalMemCacheEntries = int(memoryCache.size());
}

void ModelLoader::clearMemoryCache()
{
    SceneLocks locks(*this);
    memoryCache.clear();
    memoryCacheIndex.clear();
    settings.currentTotalMemCacheEntries = 0;
}

} // namespace collada
