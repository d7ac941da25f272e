// An opt-in look at the screen for tests that drive the program through the
// X server (see probe.cpp).
#pragma once

namespace vcl::qt {

// Starts answering screen requests when VIRDANTEX_PROBE names a folder.
void startProbe();

} // namespace vcl::qt
