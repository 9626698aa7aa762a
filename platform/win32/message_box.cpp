// Message boxes over SDL2, texts converted from Windows-1251. Without a display (SDL's
// offscreen or dummy video driver, or neither DISPLAY nor WAYLAND_DISPLAY), or when KVR_MSGBOX
// is set, the box is printed to stderr and answered by KVR_MSGBOX=yes|no (default no).
#include <kvr_win32_host.h>

#include <SDL.h>
#include <string.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Headless() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0)) return true;
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

// 1 yes, 0 no, -1 not set (or not understood).
int ScriptedAnswer() {
  const char* answer = std::getenv("KVR_MSGBOX");
  if (!answer) return -1;
  if (strcasecmp(answer, "yes") == 0) return 1;
  if (strcasecmp(answer, "no") == 0) return 0;
  return -1;
}

bool IsYesNo(UINT type) { return (type & 0xFu) == MB_YESNO; }

Uint32 SdlFlags(UINT type) {
  switch (type & 0xF0u) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

// SDL's own X11 box (a desktop without zenity) draws with the X core fonts of the C library's
// locale, which it sets from the environment while the box is up: outside a UTF-8 locale ("C",
// or none set) its UTF-8 texts come out wrong or not at all. The box is then shown under
// C.UTF-8, which Debian always has, and the environment is restored after it.
class Utf8Environment {
 public:
  Utf8Environment() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      if (!value || !*value) continue;
      if (strcasestr(value, "utf-8") || strcasestr(value, "utf8")) return;
      break;
    }
    if (const char* all = std::getenv("LC_ALL")) saved_ = all, hadAll_ = true;
    setenv("LC_ALL", "C.UTF-8", 1);
    changed_ = true;
  }
  ~Utf8Environment() {
    if (!changed_) return;
    if (hadAll_)
      setenv("LC_ALL", saved_.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  Utf8Environment(const Utf8Environment&) = delete;
  Utf8Environment& operator=(const Utf8Environment&) = delete;

 private:
  std::string saved_;
  bool hadAll_ = false, changed_ = false;
};

void Print(const std::string& caption, const std::string& text, const char* answer) {
  std::fprintf(stderr, "[message box] %s: %s%s%s\n", caption.c_str(), text.c_str(), answer ? " -> " : "",
               answer ? answer : "");
}

}  // namespace

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string body = KvrCp1251ToUtf8(text ? text : "");
  const std::string title = KvrCp1251ToUtf8(caption ? caption : "Error");
  const int scripted = ScriptedAnswer();
  if (scripted >= 0 || Headless()) {
    const bool yes = scripted == 1;
    Print(title, body, IsYesNo(type) ? (yes ? "Yes" : "No") : "OK");
    return IsYesNo(type) ? (yes ? IDYES : IDNO) : IDOK;
  }

  SDL_MessageBoxButtonData buttons[2];
  int count;
  if (IsYesNo(type)) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
    count = 2;
  } else {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
    count = 1;
  }
  SDL_MessageBoxData box{};
  box.flags = SdlFlags(type);
  box.window = KvrGetSDLWindow(owner);
  box.title = title.c_str();
  box.message = body.c_str();
  box.numbuttons = count;
  box.buttons = buttons;
  if ((type & 0xF0u) == MB_ICONERROR) Print(title, body, nullptr);  // errors also reach the terminal
  int pressed = -1;
  int shown;
  {
    const Utf8Environment utf8;
    shown = SDL_ShowMessageBox(&box, &pressed);
  }
  if (shown != 0) {
    // No usable display after all: answer with the default button, as headless.
    Print(title, body, IsYesNo(type) ? "No" : "OK");
    return IsYesNo(type) ? IDNO : IDOK;
  }
  // Closing the box answers No (or OK).
  if (pressed != IDYES && pressed != IDNO && pressed != IDOK) pressed = IsYesNo(type) ? IDNO : IDOK;
  return pressed;
}
