// Shared helpers of the scene builders' tests: small builders and
// matrices (the engine-wide helpers come from zutest).
#pragma once

#include <zuexp/zuExportCommon.h>

#include <zutest/ReportRecorder.h>
#include <zutest/TempFolder.h>
#include <zutest/make.h>
#include <zutest/nodes.h>

#include <gtest/gtest.h>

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
using zutest::childNames;
using zutest::geometriesBelow;
using zutest::make;
using zutest::ReportRecorder;
using zutest::TempFolder;

// A translation matrix.
zuMatrix44f translation(float x, float y, float z);
// A root builder with group children named after `names`.
zuSmartPointer<zuImpSceneGraphBuilder> rootWithGroups(const std::vector<std::string>& names);

} // namespace exptest
