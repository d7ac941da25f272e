// Exports one unmangled function for the loading and symbol-lookup tests.
extern "C" __attribute__((visibility("default"))) int sampleAnswer() { return 42; }
