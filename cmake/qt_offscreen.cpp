// Linked into test programs that need a Qt platform: without a display they
// use the offscreen one, also when CTest lists their tests.
#include <cstdlib>

namespace {
struct OffscreenByDefault {
    OffscreenByDefault() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} offscreenByDefault;
} // namespace
