// Resources by (type, name) in the module a handle names: each module sees only its own table,
// integer and string keys never mix, string keys ignore case, and the bytes are the file's.
#include <gtest/gtest.h>
#include <kvr_module.h>

#include <string>

#include "test_support.h"

namespace {

const std::string kFixtures = KVR_FIXTURES_DIR "/";

// The resource's bytes, or nothing when it is absent; sizes and pointers are checked on the way.
bool LoadBytes(HMODULE module, LPCSTR name, LPCSTR type, std::string* bytes) {
  HRSRC resource = FindResourceA(module, name, type);
  if (!resource) return false;
  HGLOBAL loaded = LoadResource(module, resource);
  EXPECT_NE(loaded, nullptr);
  const void* data = LockResource(loaded);
  EXPECT_NE(data, nullptr);
  const DWORD size = SizeofResource(module, resource);
  *bytes = std::string(static_cast<const char*>(data), size);
  FreeResource(loaded);
  return true;
}

struct Case {
  const char* module;  // null: the executable
  LPCSTR name;
  LPCSTR type;
  const char* file;  // expected content; null: absent
};

}  // namespace

TEST(Resources, FoundByTypeAndNameInTheirOwnModule) {
  HMODULE a = LoadLibraryA("kvr_test_module_a.dll");
  HMODULE b = LoadLibraryA("kvr_test_module_b.dll");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const Case cases[] = {
      {"a", MAKEINTRESOURCE(102), RT_RCDATA, "a_effect.fx"},
      {"a", MAKEINTRESOURCE(102), "RCFXH", "a_include.fxh"},  // same id, other type: other resource
      {"a", MAKEINTRESOURCE(102), "rcfxh", "a_include.fxh"},  // string types ignore case
      {"a", MAKEINTRESOURCE(103), RT_RCDATA, nullptr},
      {"a", MAKEINTRESOURCE(102), MAKEINTRESOURCE(11), nullptr},
      {"a", MAKEINTRESOURCE(102), "RCDATA", nullptr},  // the string "RCDATA" is not type 10
      {"b", MAKEINTRESOURCE(102), RT_RCDATA, "b_effect.fx"},
      {"b", MAKEINTRESOURCE(102), "RCFXH", nullptr},
      {nullptr, MAKEINTRESOURCE(102), RT_RCDATA, nullptr},  // the executable has no 102
      {nullptr, MAKEINTRESOURCE(1), RT_RCDATA, KVR_ALL_BYTES},
      {nullptr, MAKEINTRESOURCE(2), RT_RCDATA, "empty.txt"},
      {nullptr, MAKEINTRESOURCE(5), "MyType", "typed.txt"},
      {nullptr, MAKEINTRESOURCE(5), "MYTYPE", "typed.txt"},
      {nullptr, "Named.Res", MAKEINTRESOURCE(300), "typed.txt"},
      {nullptr, "NAMED.RES", MAKEINTRESOURCE(300), "typed.txt"},
      {nullptr, "5", "MyType", nullptr},  // a string name never matches an integer one
      {nullptr, MAKEINTRESOURCE(5), MAKEINTRESOURCE(300), nullptr},
  };
  for (const Case& c : cases) {
    HMODULE module = !c.module ? nullptr : c.module[0] == 'a' ? a : b;
    SCOPED_TRACE(std::string(c.module ? c.module : "exe") + " " +
                 (IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<uintptr_t>(c.name)) : c.name));
    std::string bytes;
    const bool found = LoadBytes(module, c.name, c.type, &bytes);
    ASSERT_EQ(found, c.file != nullptr);
    if (!found) continue;
    const std::string file = c.file[0] == '/' ? c.file : kFixtures + c.file;
    EXPECT_EQ(bytes, ReadFileBytes(file));
  }
  FreeLibrary(b);
  FreeLibrary(a);
}

TEST(Resources, EveryByteValueSurvivesAndSizesAreExact) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCE(1), RT_RCDATA);
  ASSERT_NE(resource, nullptr);
  ASSERT_EQ(SizeofResource(nullptr, resource), 256u);
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, resource)));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(data[i], i);

  HRSRC empty = FindResourceA(KvrThisModule(), MAKEINTRESOURCE(2), RT_RCDATA);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SizeofResource(KvrThisModule(), empty), 0u);
}

TEST(Resources, HandlesOfAnotherModuleAndNullArgumentsGiveNothing) {
  HMODULE a = LoadLibraryA("kvr_test_module_a.dll");
  ASSERT_NE(a, nullptr);
  HRSRC foreign = FindResourceA(a, MAKEINTRESOURCE(102), RT_RCDATA);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(LoadResource(nullptr, foreign), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, foreign), 0u);
  EXPECT_EQ(LoadResource(a, nullptr), nullptr);
  EXPECT_EQ(FindResourceA(a, nullptr, RT_RCDATA), nullptr);
  EXPECT_EQ(FindResourceA(a, MAKEINTRESOURCE(102), nullptr), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  FreeLibrary(a);
}
