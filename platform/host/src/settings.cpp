/*
 * Keeps a list of live setting groups and, in each group, a list of its settings. Both kinds of
 * object enter themselves on construction and leave on destruction. The pointers own nothing, and
 * the destructors undo the links, so a setting and its group may be destroyed in either order.
 */
#include "nuvra/settings.h"

#include <algorithm>

namespace nuvra {

Setting::Setting(SettingGroup* group, const QString& name, bool statistic, bool hidden)
    : group(group), name(name), statistic(statistic), hidden(hidden)
{
    // The order of construction is the order of the indexes in getSetting.
    if (group) group->settings.push_back(this);
}

Setting::~Setting()
{
    if (group) {
        auto& list = group->settings;
        // Removal closes the gap, so the indexes of later settings drop by one.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Setting::markInUse(bool used)
{
    std::lock_guard<std::mutex> l(mutex);
    inUse = used;
}

bool Setting::isInUse() const
{
    std::lock_guard<std::mutex> l(mutex);
    return inUse;
}

namespace {

// Every live group, in the order made.
std::mutex groupsMutex;
std::vector<SettingGroup*>& liveGroups()
{
    // A function-local static is built on first use, so groups constructed during static
    // initialisation elsewhere find it ready.
    static std::vector<SettingGroup*> groups;
    return groups;
}

} // namespace

SettingGroup::SettingGroup(const QString& name) : name(name)
{
    std::lock_guard<std::mutex> l(groupsMutex);
    liveGroups().push_back(this);
}

SettingGroup* SettingGroup::find(const QString& name)
{
    std::lock_guard<std::mutex> l(groupsMutex);
    // When several groups share a name, the one made first is found.
    for (SettingGroup* g : liveGroups())
        if (g->name == name) return g;
    return nullptr;
}

SettingGroup::~SettingGroup()
{
    {
        // Taken off the list first, so find no longer returns this group while its settings are
        // being detached.
        std::lock_guard<std::mutex> l(groupsMutex);
        auto& groups = liveGroups();
        groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
    }
    // Settings that outlive their group (members are destroyed after the
    // group's destructor body) must not reach back into it.
    for (Setting* s : settings) s->group = nullptr;
}

const QString& SettingGroup::getName() const { return name; }

int SettingGroup::getSettingCount() const { return int(settings.size()); }

Setting* SettingGroup::getSetting(int index) const
{
    // Any index out of range, negative ones included, gives null.
    if (index < 0 || index >= int(settings.size())) return nullptr;
    return settings[std::size_t(index)];
}

Setting* SettingGroup::getSetting(const QString& settingName) const
{
    for (Setting* s : settings)
        if (s->getName() == settingName) return s;
    return nullptr;
}

} // namespace nuvra
