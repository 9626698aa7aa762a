// A small shared library for the Win32 layer's tests, built twice (kvr_test_module_a and _b)
// with different embedded resources. It reports its own module handle and its letter.
#include <kvr_module.h>

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT HMODULE TestModuleHandle() { return KvrThisModule(); }
TEST_MODULE_EXPORT const char* TestModuleName() { return TEST_MODULE_NAME; }
