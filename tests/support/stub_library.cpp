// A library that stands in for the Subversion client library in tests: it
// exports nothing the plugin looks for.
extern "C" __attribute__((visibility("default"))) int quibel_stub_library_marker() { return 1; }
