#pragma once
// Named groups of typed settings and counters that the host can list and
// show; each setting joins its group in the order it is constructed.
#include <QString>
#include <QVariant>
#include <mutex>
#include <vector>

namespace nuvra {

class SettingGroup;

class Setting {
public:
    // statistic: a usage counter; hidden: not shown in the host's setting lists.
    Setting(SettingGroup* group, const QString& name, bool statistic, bool hidden);
    virtual ~Setting();
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    const QString& getName() const { return name; }
    SettingGroup* getGroup() const { return group; }
    bool isStatistic() const { return statistic; }
    bool isHidden() const { return hidden; }

    // Marks the setting as used in this session (the host reports only those).
    void markInUse(bool inUse = true);
    bool isInUse() const;

    virtual QVariant toVariant() const = 0;
    virtual void reset() = 0; // back to the default

protected:
    friend class SettingGroup;
    mutable std::mutex mutex; // settings are written from worker threads too

private:
    SettingGroup* group;
    QString name;
    bool statistic;
    bool hidden;
    bool inUse = false;
};

template <class T> class TypedSetting : public Setting {
public:
    TypedSetting(SettingGroup* group, const QString& name, const T& defaultValue, bool statistic, bool hidden)
        : Setting(group, name, statistic, hidden), value(defaultValue), defaultValue(defaultValue)
    {}

    T get() const
    {
        std::lock_guard<std::mutex> l(mutex);
        return value;
    }
    operator T() const { return get(); }
    void set(const T& v)
    {
        std::lock_guard<std::mutex> l(mutex);
        value = v;
    }
    TypedSetting& operator=(const T& v)
    {
        set(v);
        return *this;
    }
    const T& getDefault() const { return defaultValue; }

    QVariant toVariant() const override { return QVariant::fromValue(get()); }
    void reset() override { set(defaultValue); }

protected:
    T value;
    const T defaultValue;
};

class IntSetting : public TypedSetting<int> {
public:
    using TypedSetting<int>::TypedSetting;
    using TypedSetting<int>::operator=;
    IntSetting& operator++()
    {
        std::lock_guard<std::mutex> l(mutex);
        ++value;
        return *this;
    }
    int operator++(int)
    {
        std::lock_guard<std::mutex> l(mutex);
        return value++;
    }
};

// A usage counter.
class CountSetting : public IntSetting {
public:
    using IntSetting::IntSetting;
    using IntSetting::operator=;
};

class BoolSetting : public TypedSetting<bool> {
public:
    using TypedSetting<bool>::TypedSetting;
    using TypedSetting<bool>::operator=;
};

class StringSetting : public TypedSetting<QString> {
public:
    using TypedSetting<QString>::TypedSetting;
    using TypedSetting<QString>::operator=;
};

class SettingGroup {
public:
    explicit SettingGroup(const QString& name);
    virtual ~SettingGroup();
    SettingGroup(const SettingGroup&) = delete;
    SettingGroup& operator=(const SettingGroup&) = delete;

    virtual const QString& getName() const;
    virtual int getSettingCount() const;
    // Null for an index out of range or an unknown name.
    virtual Setting* getSetting(int index) const;
    virtual Setting* getSetting(const QString& name) const;

    // The live group of the name (the host lists the groups of its
    // plug-ins this way); null when there is none.
    static SettingGroup* find(const QString& name);

private:
    friend class Setting;
    QString name;
    std::vector<Setting*> settings;
};

} // namespace nuvra
