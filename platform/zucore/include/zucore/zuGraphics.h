// Math, render attributes, images, vertex data and utilities of the engine
// core (the parts standing for libZUMath, libZUAttrs, libZUGfx and
// libZUUtils), in one include.
//
// Namespaces: Qel::Math (vectors, quaternions, matrices, volumes, rays,
// value lists, matrix stack), Qel::Gfx (images, colour tables, vertex and
// index arrays, capability managers, the recording visual context, the
// driver database), Qel::Attrs (render attributes), Qel::Utils (matrix and
// value objects, vector packing, data pumps).
//
// Every class is an engine class (zuMetaObject.h): made by the core,
// copied, compared and written to ZUB files through its field table. Call
// Qel::libZUAttrs_zezRegister() (it registers the math, graphics and
// utility classes too) before reading files that name them.
//
// Conventions that callers rely on are in zuMath.h (row vectors, the two
// products), zuVertexArray.h (the vertex-format word), zuImage.h (formats,
// what is converted, files) and zuVisualContext.h (the recorded lines).
#pragma once

#include <zucore/zuMath.h>
#include <zucore/zuVolume.h>
#include <zucore/zuUtils.h>
#include <zucore/zuImage.h>
#include <zucore/zuVertexArray.h>
#include <zucore/zuVisualContext.h>
#include <zucore/zuDriverDatabase.h>
#include <zucore/zuAttr.h>
