// Window handles over an SDL window (SDL's dummy video driver: no display, no GL): the style
// word is stored and answered, SetWindowPos resizes unless SWP_NOSIZE. (The dummy driver has no
// borders, so WS_POPUP's borderless window is seen only on a display.)
#include <SDL.h>
#include <gtest/gtest.h>
#include <kvr_win32_host.h>

#include <cstdlib>

TEST(WindowHandle, StyleWordAndSize) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 800, 600, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  HWND hwnd = KvrCreateWindowHandle(window, WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(KvrGetSDLWindow(hwnd), window);

  EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP), WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), -2147483647 - 1);  // WS_POPUP as a LONG
  EXPECT_EQ(SetWindowLongA(hwnd, GWL_STYLE, WS_OVERLAPPEDWINDOW), WS_POPUP);
  EXPECT_EQ(GetWindowLongA(hwnd, 0), 0);  // only GWL_STYLE is kept

  int w = 0, h = 0;
  EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE));
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 1024, 768, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE));
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);

  EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
  EXPECT_EQ(SetWindowPos(nullptr, nullptr, 0, 0, 1, 1, 0), FALSE);
  KvrDestroyWindowHandle(hwnd);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
