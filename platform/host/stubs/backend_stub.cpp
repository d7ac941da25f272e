// Stand-in for a rendering back end's scene-graph library: the loader only
// opens it, so it needs nothing but to be loadable.
extern "C" __attribute__((visibility("default"))) const char* nuvraBackendName()
{
    return "stand-in back end";
}
