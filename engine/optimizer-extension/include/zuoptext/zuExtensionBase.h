// What every pass of the extension library uses: libZUOpt's pass bases and
// the engine names the passes' declarations and registrations use.
#pragma once

#include <zuopt/zuOptPassBases.h>

namespace Qel::OptExtension {

using Qel::Core::ZU_CONCRETE;
using Qel::Core::zuInfo;
using Qel::Core::zuMetaObject;
using Qel::Core::zuNamedObject;
using Qel::Core::zuObject;
using Qel::Core::zuSmartPointer;
using Qel::Sg::zuGeometry;
using Qel::Sg::zuNode;

} // namespace Qel::OptExtension
