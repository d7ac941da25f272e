// Shared helpers of the scene builders' tests: objects made by name,
// recorded engine reports, temporary folders and small builders.
#pragma once

#include <zuexp/zuExportCommon.h>

#include <zucore/zuReport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace exptest {

using namespace Qel::Exp;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNode;

template <class T> zuSmartPointer<T> make(const char* name = nullptr)
{
    zuSmartPointer<T> o = zuAdopt(T::_instantiateFromPool(nullptr));
    if constexpr (std::is_base_of_v<Qel::Core::zuNamedObject, T>)
        if (name) o->setName(name);
    return o;
}

// Records the engine's reports while it lives (type and text).
class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    struct Report {
        int type;
        std::string text;
    };
    const std::vector<Report>& reports() const;
    // Whether a report holds `part`.
    bool saw(const std::string& part) const;
    void clear();
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

// A translation matrix.
zuMatrix44f translation(float x, float y, float z);
// A root builder with group children named after `names`.
zuSmartPointer<zuImpSceneGraphBuilder> rootWithGroups(const std::vector<std::string>& names);
// The names of a group's children, blank separated.
std::string childNames(zuNode* node);

} // namespace exptest
