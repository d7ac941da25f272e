// The engine core (our stand-in for libZUCore, libZUMath, libZUAttrs,
// libZUGfx and libZUUtils): one shared library, libZUCore.so, so that the
// engine libraries and every plug-in loaded with dlopen share one registry
// of meta objects, one set of pools, one string pool and one global
// registry. Symbols keep default visibility for that reason.
//
// Design in short
// - Objects (zuObject.h): intrusive count (low 23 bits of the count word),
//   17 hooks at the head of the dispatch table, made by the core from the
//   class's meta object without running a constructor (memory from a pool,
//   zeroed, dispatch table stamped, field defaults, hooks). Engine classes
//   use single inheritance and members whose all-zero state is valid.
// - Classes (zuMetaObject.h): every class puts ZU_DECLARE_CLASS(X) in its
//   body (the generated members) and ZU_CLASS(X, Parent, flags, fields...)
//   in its .cpp (registration with the 12-argument zuZezRegister and the
//   persistent field table). Registration is idempotent and registers the
//   parent, the referenced classes and list elements with the class.
//   Class-registration callbacks see every class, earlier and later ones.
// - Field tables (entries written with zuFieldTable.h): one meta field per
//   member, kinds of zuFieldKind, handles k_<name>, defaults, referenced
//   classes, enum getters, run-time fields, created and non-counting
//   references. They drive reset, copy (shallow, deep with sharing kept),
//   alike tests, text settings and ZUB files.
// - Lists (zuLists.h): object lists (counted or not), data lists, typed
//   views, stacks, name map. Strings (zuString.h): interned zuStringRef and
//   zuStringObj with path helpers.
// - Files (zuDirectory.h): ZUB format documented there; the reader checks
//   everything it reads. Registry (.ini), reports with per-site silencing,
//   files and memory files, folders, plug-in repositories, ZezCore.
// - Math, attributes, images and vertex data join this library as further
//   folders of sources (src/math, src/attrs, src/gfx, include/zucore/...),
//   using the same class macros.
//
// 64-bit notes: pointers are never cut to 32 bits; Long and UnsignedLong
// fields are 64-bit; references in files are indices, not addresses.
#pragma once

#include <zucore/zuObject.h>
#include <zucore/zuMemoryPool.h>
#include <zucore/zuString.h>
#include <zucore/zuMetaObject.h>
#include <zucore/zuLists.h>
#include <zucore/zuReport.h>
#include <zucore/zuRegistry.h>
#include <zucore/zuFiles.h>
#include <zucore/zuNamedObject.h>
#include <zucore/zuDirectory.h>
#include <zucore/zuPlugin.h>
#include <zucore/ZezCore.h>
