// DXT1 and DXT3 block coding of RGBA pixels (format 14 and 15).
#pragma once

#include <zucore/zuImage.h>

#include <cstdint>
#include <vector>

namespace Qel::Gfx {

// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT3.
size_t zuDXTBlockBytes(int format);
// The blocks of a w x h image to RGBA bytes (tight rows); false when `size`
// is not the byte size of such an image, or when the load in use on the
// thread stopped (looked at before each row of blocks).
bool zuDecodeDXT(int format, const uint8_t* blocks, size_t size, int w, int h, std::vector<uint8_t>& rgba);
// RGBA bytes (tight rows) to blocks. DXT1 gives pixels whose alpha is below
// 128 the transparent entry; DXT3 keeps alpha in 4 bits. False when the
// load in use on the thread stopped (looked at before each row of blocks).
bool zuEncodeDXT(int format, const uint8_t* rgba, int w, int h, std::vector<uint8_t>& out);

} // namespace Qel::Gfx
