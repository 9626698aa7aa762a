// Message boxes without a display: printed to stderr in UTF-8 and answered by KVR_MSGBOX.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

struct Environment {
  const char* driver;   // SDL_VIDEODRIVER, null: unset
  const char* display;  // DISPLAY, null: unset
  const char* answer;   // KVR_MSGBOX, null: unset
};

void Apply(const Environment& env) {
  const std::pair<const char*, const char*> vars[] = {
      {"SDL_VIDEODRIVER", env.driver}, {"DISPLAY", env.display}, {"KVR_MSGBOX", env.answer}};
  for (const auto& var : vars) {
    if (var.second)
      setenv(var.first, var.second, 1);
    else
      unsetenv(var.first);
  }
  unsetenv("WAYLAND_DISPLAY");
}

// "Как ПопРЁм?" and "На поЛныЙ m0ниk?" in Windows-1251, as the game passes them.
const char kCaption[] = "\xCA\xE0\xEA \xCF\xEE\xEF\xD0\xA8\xEC?";
const char kQuestion[] = "\xCD\xE0 \xEF\xEE\xCB\xED\xFB\xC9 m0\xED\xE8k?";

}  // namespace

TEST(MessageBox, HeadlessAnswers) {
  struct Case {
    Environment env;
    UINT type;
    int expected;
  };
  const Case cases[] = {
      {{"offscreen", ":0", nullptr}, MB_YESNO | MB_ICONQUESTION, IDNO},  // default answer: no
      {{"dummy", ":0", "yes"}, MB_YESNO | MB_ICONQUESTION, IDYES},
      {{"offscreen", ":0", "YES"}, MB_YESNO, IDYES},
      {{"offscreen", ":0", "no"}, MB_YESNO, IDNO},
      {{"offscreen", ":0", "maybe"}, MB_YESNO, IDNO},  // not understood: the default
      {{nullptr, nullptr, "yes"}, MB_YESNO, IDYES},    // no display server at all
      {{nullptr, nullptr, nullptr}, MB_YESNO, IDNO},
      {{"offscreen", ":0", "yes"}, MB_OK | MB_ICONERROR, IDOK},
      {{"offscreen", ":0", "no"}, MB_ICONERROR, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env.driver ? c.env.driver : "-") + " " + (c.env.answer ? c.env.answer : "-"));
    Apply(c.env);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, kQuestion, kCaption, c.type), c.expected);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Как ПопРЁм?"), std::string::npos) << printed;
    EXPECT_NE(printed.find("На поЛныЙ m0ниk?"), std::string::npos) << printed;
  }
}

TEST(MessageBox, ScriptedAnswerNeedsNoDisplay) {
  // With a display named and the real video driver, KVR_MSGBOX still answers without showing.
  Apply({nullptr, ":0", "yes"});
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Couldn't load \"Core.dll\"!", "FatalError!", MB_YESNO), IDYES);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("FatalError!: Couldn't load \"Core.dll\"!"),
            std::string::npos);
  Apply({"offscreen", nullptr, nullptr});
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);  // null texts are allowed
  testing::internal::GetCapturedStderr();
}
