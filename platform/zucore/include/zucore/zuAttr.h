// Render attributes: the state a scene graph pushes to the device, as
// engine objects with persistent field tables (they live in ZUB files).
//
// Every attribute reports a 16-bit unit through getUnit (texture stage,
// blend-matrix slot, ...; 0 for attributes without units) and applies itself
// to a visual context with draw (the recording context writes it down);
// geometry attributes draw themselves. reset() releases what the device
// holds for the attribute (a geometry set's render list; a texture is
// marked changed; a render destination's target); resetFields() puts the
// fields back to their defaults. The default attribute of a class and unit, and how many
// units a class has under a capability manager, come from
// zuAttrDefaultManager.
//
// Numeric codes the engine leaves to the device (filters, blend factors,
// texture functions, primitive types) are kept as the numbers the callers
// pass; the enumerations of zuAttrBase.h name the ones the callers use.
//
// The attribute classes live in one header per family; this header brings
// them all.
#pragma once

#include <zucore/zuAttrBase.h>
#include <zucore/zuGeometryAttrs.h>
#include <zucore/zuLightAttrs.h>
#include <zucore/zuMatrixAttrs.h>
#include <zucore/zuRasterAttrs.h>
#include <zucore/zuRenderTargetAttrs.h>
#include <zucore/zuShaderAttrs.h>
#include <zucore/zuStateAttrs.h>
#include <zucore/zuTextureAttrs.h>

namespace Qel {
// Registers every render-attribute class.
void libZUAttrs_zezRegister();
} // namespace Qel
