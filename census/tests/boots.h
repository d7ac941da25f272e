// Boots of the machine as the run marks record them: one that stands for
// any boot, and one that is not the machine's present boot (a mark written
// before the machine started again).
#pragma once
#include <QByteArray>

namespace census::test {

inline const QByteArray kSomeBoot = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
inline const QByteArray kEarlierBoot = "11111111-2222-4333-8444-555555555555";

} // namespace census::test
