// The device programs of the effect shaders, kept as constant token
// streams: the cartoon shader's two vertex programs (vs.1.1) and the
// pixel programs (ps.1.1) of the environment-map gloss variants and of the
// depth-of-field blur. Each stream starts with its version token and ends
// with the end token; the traversal only binds them, it never runs them.
#pragma once

#include <array>
#include <cstdint>

namespace Qel::Sg::zuEffectPrograms {

constexpr uint32_t kVertexVersion11 = 0xFFFE0101u;
constexpr uint32_t kPixelVersion11 = 0xFFFF0101u;
constexpr uint32_t kEndToken = 0x0000FFFFu;

// Cartoon vertex programs, 32-bit words: directional light (76 words) and
// point light (91 words).
extern const std::array<uint32_t, 76> kToonDirectional;
extern const std::array<uint32_t, 91> kToonPointLight;
// Their tracked-element records: four records of three integers.
extern const std::array<int, 12> kToonDirectionalTracked;
extern const std::array<int, 12> kToonPointLightTracked;

// Environment-map gloss pixel programs (bytes: 84, 56, 140, 112).
extern const std::array<uint32_t, 21> kGlossDiffusePixel;
extern const std::array<uint32_t, 14> kGlossPixel;
extern const std::array<uint32_t, 35> kGlossDiffuseShadowPixel;
extern const std::array<uint32_t, 28> kGlossShadowPixel;

// The depth-of-field blur: a four-tap average (348 bytes).
extern const std::array<uint32_t, 87> kBlurPixel;

} // namespace Qel::Sg::zuEffectPrograms
