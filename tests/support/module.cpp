// Test helper: a library with nothing in it, for tests that load copies of it
// under names of their choosing.
extern "C" int qv_test_module(void) { return 1; }
