// Calls of the Win32 layer that only the platform (the core, the tests) makes: they are not Win32.
#pragma once

#include <windows.h>

extern "C" {
// The core counts presented frames here; with KVR_TICK_MS=n, GetTickCount() is frame x n.
KVR_WIN32_API void KvrSetFrameNumber(DWORD frame);
KVR_WIN32_API DWORD KvrGetFrameNumber(void);
// Tests capture what OutputDebugStringA writes (null stops capturing).
typedef void (*KvrDebugOutputSink)(const char* text, void* context);
KVR_WIN32_API void KvrSetDebugOutputSink(KvrDebugOutputSink sink, void* context);
}

struct SDL_Window;
extern "C" {
// An HWND wraps the core's SDL window; its style word starts as given (windowed: WS_OVERLAPPEDWINDOW).
KVR_WIN32_API HWND KvrCreateWindowHandle(SDL_Window* window, LONG style);
KVR_WIN32_API void KvrDestroyWindowHandle(HWND window);
KVR_WIN32_API SDL_Window* KvrGetSDLWindow(HWND window);
// Before SDL_CreateWindow of a window that a Direct3D 9 device draws into: asks for the buffers
// its back buffer and D24X8/D24S8 depth surface are drawn into (8-bit colour, 24-bit depth,
// 8-bit stencil), so the device can draw into the window instead of copying each frame to it,
// and keeps Mesa's software rasterizer on the drawing thread (LP_NUM_THREADS=0 unless it is set
// to a value that is not empty).
KVR_WIN32_API void KvrPrepareDeviceWindow(void);
}

#include <string>
// The system's texts are Windows-1251 bytes; SDL, the terminal and log files want UTF-8.
KVR_WIN32_API std::string KvrCp1251ToUtf8(const char* text);

// A relative path to read that names nothing under the working directory names the same path
// under the executable's folder when something is there; any other path comes back as given.
KVR_WIN32_API std::string KvrReadablePath(const std::string& path);
