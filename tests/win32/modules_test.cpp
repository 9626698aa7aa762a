// Dynamic loading and module handles: names map to libraries beside the executable, handles
// are one per module whichever call hands them out, and libraries load RTLD_LOCAL.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kvr_module.h>
#include <kvr_win32_host.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

typedef HMODULE (*HandleFunc)();
typedef const char* (*NameFunc)();

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

std::string FileNameOf(HMODULE module) {
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
  return std::string(buffer, length);
}

// Loads a module for one test and frees it afterwards.
struct Loaded {
  explicit Loaded(const char* name) : module(LoadLibraryA(name)) {}
  ~Loaded() {
    if (module) FreeLibrary(module);
  }
  HMODULE module;
};

void CollectDebugOutput(const char* text, void* context) { *static_cast<std::string*>(context) += text; }

}  // namespace

TEST(Modules, DllNamesOpenLibrariesBesideTheExecutable) {
  struct Case {
    const char* request;
    const char* file;  // expected file in the test folder
    const char* letter;
  };
  const Case cases[] = {
      {"kvr_test_module_a.dll", "libkvr_test_module_a.so", "a"},
      {"KVR_TEST_MODULE_A.DLL", nullptr, nullptr},  // file names are case-sensitive here
      {"kvr_test_module_a", "libkvr_test_module_a.so", "a"},
      {"kvr_test_module_b.dll", "kvr_test_module_b.so", "b"},  // no libX.so: falls back to X.so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Loaded loaded(c.request);
    if (!c.file) {
      EXPECT_EQ(loaded.module, nullptr);
      continue;
    }
    ASSERT_NE(loaded.module, nullptr);
    EXPECT_EQ(FileNameOf(loaded.module), Canonical(std::string(KVR_TEST_DIR) + "/" + c.file));
    auto name = reinterpret_cast<NameFunc>(GetProcAddress(loaded.module, "TestModuleName"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), c.letter);
  }
}

TEST(Modules, MissingLibraryFailsWithAReason) {
  std::string output;
  KvrSetDebugOutputSink(&CollectDebugOutput, &output);
  EXPECT_EQ(LoadLibraryA("kvr_no_such_module.dll"), nullptr);
  KvrSetDebugOutputSink(nullptr, nullptr);
  EXPECT_NE(output.find("kvr_no_such_module.dll"), std::string::npos) << output;
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Modules, OneHandlePerModuleFromEveryCall) {
  Loaded first("kvr_test_module_a.dll");
  Loaded second("kvr_test_module_a.dll");
  ASSERT_NE(first.module, nullptr);
  EXPECT_EQ(second.module, first.module);
  EXPECT_EQ(GetModuleHandleA("kvr_test_module_a.dll"), first.module);
  auto own = reinterpret_cast<HandleFunc>(GetProcAddress(first.module, "TestModuleHandle"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own(), first.module);  // what the module's own entry point would store

  Loaded other("kvr_test_module_b.dll");
  ASSERT_NE(other.module, nullptr);
  EXPECT_NE(other.module, first.module);

  // The executable: null names it, and its own KvrThisModule agrees.
  EXPECT_EQ(GetModuleHandleA(nullptr), KvrThisModule());
  EXPECT_NE(KvrThisModule(), first.module);
  EXPECT_EQ(GetModuleHandleA("kvr_never_loaded.dll"), nullptr);
}

TEST(Modules, GetProcAddressWorksOnHandlesNotFromLoadLibrary) {
  Loaded loaded("kvr_test_module_a.dll");
  ASSERT_NE(loaded.module, nullptr);
  HMODULE found = GetModuleHandleA("kvr_test_module_a.dll");
  EXPECT_NE(GetProcAddress(found, "TestModuleName"), nullptr);
  EXPECT_EQ(GetProcAddress(found, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetProcAddress(found, MAKEINTRESOURCE(1)), nullptr);  // ordinals do not exist here
  EXPECT_EQ(GetProcAddress(nullptr, "TestModuleName"), nullptr);
}

TEST(Modules, LibrariesLoadLocally) {
  Loaded loaded("kvr_test_module_a.dll");
  ASSERT_NE(loaded.module, nullptr);
  // RTLD_LOCAL: a loaded module's exports do not join the global scope.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "TestModuleName"), nullptr);
}

TEST(Modules, FreeLibraryBalancesLoadsAndUnloads) {
  HMODULE first = LoadLibraryA("kvr_test_module_a.dll");
  HMODULE second = LoadLibraryA("kvr_test_module_a.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FreeLibrary(second), TRUE);
  EXPECT_NE(FindResourceA(first, MAKEINTRESOURCE(102), RT_RCDATA), nullptr);  // still loaded
  EXPECT_EQ(FreeLibrary(first), TRUE);
  EXPECT_EQ(FreeLibrary(first), FALSE);
  EXPECT_EQ(FreeLibrary(nullptr), FALSE);
  // Unloaded: the handle stays a valid key but the module's resources are gone with it.
  EXPECT_EQ(FindResourceA(first, MAKEINTRESOURCE(102), RT_RCDATA), nullptr);
  Loaded again("kvr_test_module_a.dll");
  EXPECT_EQ(again.module, first);
  EXPECT_NE(FindResourceA(again.module, MAKEINTRESOURCE(102), RT_RCDATA), nullptr);
}

TEST(Modules, ModuleFileNameOfTheExecutableAndTruncation) {
  char link[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", link, sizeof link - 1), 0);
  EXPECT_EQ(FileNameOf(nullptr), std::string(link));
  EXPECT_EQ(FileNameOf(KvrThisModule()), std::string(link));

  // Too small a buffer: truncated, terminated, and the buffer size returned.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), std::string(link).substr(0, 4));
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 0), 0u);
}
