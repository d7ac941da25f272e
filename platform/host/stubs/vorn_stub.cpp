// Stand-in for the viewer's low-level engine library: hands out an opaque
// engine interface through loadAPI and takes it back with releaseAPI.
// Built in variants (see nuvra_add_vorn_stub) to exercise a loader's errors.

#ifndef VORN_LOAD_RESULT
#define VORN_LOAD_RESULT 0
#endif

namespace nuvra::vorn { class API; }

namespace {

struct StubApi {
    const char* name = "vorn stand-in";
    int loads = 0;
};

StubApi api;

} // namespace

extern "C" __attribute__((visibility("default"))) int loadAPI(nuvra::vorn::API** out)
{
    if (!out) return 1;
    ++api.loads;
    *out = reinterpret_cast<nuvra::vorn::API*>(&api);
    return VORN_LOAD_RESULT;
}

#ifndef VORN_NO_RELEASE
extern "C" __attribute__((visibility("default"))) int releaseAPI()
{
    if (api.loads == 0) return 1;
    --api.loads;
    return 0;
}
#endif
