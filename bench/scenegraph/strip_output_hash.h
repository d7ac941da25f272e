// FNV-1a over a strip attribute's strip lengths and then its indices, to
// compare the stripper's output between builds (32 bits, so that a
// benchmark counter holds it exactly).
#pragma once

#include <zusg/zuSg.h>

#include <cstdint>

inline uint32_t stripOutputHash(const Qel::Attrs::zuGeometryAttr* g)
{
    uint32_t h = 2166136261u;
    auto add = [&h](uint32_t value) {
        for (int byte = 0; byte < 4; ++byte) {
            h ^= (value >> (8 * byte)) & 0xffu;
            h *= 16777619u;
        }
    };
    if (const Qel::Gfx::zuPrimLengthArray* l = g->getPrimitiveLengths())
        for (int i = 0; i < l->getCount(); ++i) add(uint32_t(l->get(i)));
    const Qel::Gfx::zuIndexArray* ia = g->getIndexArray();
    for (int i = 0; i < ia->getCount(); ++i) add(ia->get(i));
    return h;
}
