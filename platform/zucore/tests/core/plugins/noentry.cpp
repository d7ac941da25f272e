// A shared library without the plug-in entry point.
extern "C" int notAPlugin() { return 1; }
