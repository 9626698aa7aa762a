// Window handles over the core's SDL window: the style word is stored, WS_POPUP makes the
// window borderless, and SetWindowPos without SWP_NOSIZE resizes its client area. What a device's
// window asks of the GL driver is set here too, before the window is made.
#include <kvr_win32_host.h>

#include <SDL.h>

#include <cstdlib>

struct HWND__ {
  SDL_Window* window;
  LONG style;
};

extern "C" HWND KvrCreateWindowHandle(SDL_Window* window, LONG style) { return new HWND__{window, style}; }

extern "C" void KvrDestroyWindowHandle(HWND window) { delete window; }

extern "C" SDL_Window* KvrGetSDLWindow(HWND window) { return window ? window->window : nullptr; }

extern "C" void KvrPrepareDeviceWindow(void) {
  // Mesa's software rasterizer signals a fence from its own threads under the fence's mutex,
  // while the drawing thread sees it signalled without that mutex and frees it: the signaller's
  // unlock then writes into freed memory, and the program crashes now and then. With no
  // rasterizer threads every fence is signalled on the thread that draws. Only that driver reads
  // the variable, and only when the first GL window is made; a value already set is kept (an
  // empty one counts as unset: the driver would run its default, one thread a core, for it).
  const char* asked = std::getenv("LP_NUM_THREADS");
  if (!asked || !*asked) setenv("LP_NUM_THREADS", "0", 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

extern "C" LONG GetWindowLongA(HWND window, int index) {
  if (!window || index != GWL_STYLE) return 0;
  return window->style;
}

extern "C" LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (!window || index != GWL_STYLE) return 0;
  const LONG previous = window->style;
  window->style = value;
  if (window->window) {
    if (value & WS_POPUP)
      SDL_SetWindowBordered(window->window, SDL_FALSE);
    else if ((value & WS_CAPTION) == WS_CAPTION)
      SDL_SetWindowBordered(window->window, SDL_TRUE);
  }
  return previous;
}

extern "C" BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  if (!window) return FALSE;
  if (window->window) {
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) SDL_SetWindowSize(window->window, cx, cy);
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(window->window, x, y);
  }
  return TRUE;
}
