// Stand-in for the viewer's low-level engine library: hands out a
// recording engine (nuvra/vorn_recording.h) through loadAPI and takes it
// back with releaseAPI. Built in variants (see nuvra_add_vorn_stub) to
// exercise a loader's errors.
#include "nuvra/vorn_recording.h"

#ifndef VORN_LOAD_RESULT
#define VORN_LOAD_RESULT 0
#endif

namespace {

nuvra::vorn::RecordingEngine& engine()
{
    static nuvra::vorn::RecordingEngine e;
    return e;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int loadAPI(nuvra::vorn::API** out)
{
    if (!out) return 1;
    ++engine().loads;
    *out = &engine();
    return VORN_LOAD_RESULT;
}

#ifndef VORN_NO_RELEASE
extern "C" __attribute__((visibility("default"))) int releaseAPI()
{
    if (engine().loads == 0) return 1;
    --engine().loads;
    return 0;
}
#endif
