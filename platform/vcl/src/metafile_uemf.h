// What the two formats' libUEMF code shares: ownership of the records the
// library allocates, its colour values and the modes both formats number
// alike.
#pragma once

#include "metafile_records.h"

#include <uwmf.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vcl::metafile_io {

struct FreeUemf {
    void operator()(void* p) const { std::free(p); }
};
// A record (or another block) libUEMF allocated.
using UemfRecord = std::unique_ptr<char, FreeUemf>;

inline U_COLORREF uemfColour(TColor c)
{
    const std::uint32_t v = colourRef(c);
    return U_RGB(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

inline TColor colourOfUemf(U_COLORREF c) { return RGB(c.Red, c.Green, c.Blue); }

// libUEMF made no record (it returns none for arguments it refuses, or
// without memory): the picture cannot be written (EInvalidGraphic).
[[noreturn]] void refuseRecord();

inline constexpr std::uint16_t kOpaqueMode = 2, kTransparentMode = 1;
inline constexpr std::uint16_t kAlternateFill = 1, kWindingFill = 2;

} // namespace vcl::metafile_io
