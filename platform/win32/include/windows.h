// The subset of Win32 that the system's code calls, on Linux. Declarations only; each group is
// implemented in its own file under platform/win32 (dynamic loading over dlopen, message boxes
// and windows over SDL2, resources over tables generated at build time, threads over pthreads).
#pragma once

#include <Unknwn.h>

typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HWND__* HWND;
typedef struct HMONITOR__* HMONITOR;
typedef struct HRSRC__* HRSRC;
typedef void* HGLOBAL;
typedef void* HANDLE;
// void (*)() converts to any function pointer type without -Wcast-function-type warnings.
typedef void (*FARPROC)();

#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 0x102u

// ---- dynamic loading: "X.dll" opens libX.so beside the executable ----
// Exported from libkvr_win32.so, so every module shares one copy of the layer's state.
#define KVR_WIN32_API __attribute__((visibility("default")))

extern "C" {
KVR_WIN32_API HMODULE LoadLibraryA(LPCSTR name);
KVR_WIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
KVR_WIN32_API BOOL FreeLibrary(HMODULE module);
KVR_WIN32_API HMODULE GetModuleHandleA(LPCSTR name);
KVR_WIN32_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// ---- message boxes (SDL2; headless: stderr, answered by KVR_MSGBOX) ----
#define MB_OK 0x0u
#define MB_YESNO 0x4u
#define MB_ICONERROR 0x10u
#define MB_ICONQUESTION 0x20u
#define MB_ICONWARNING 0x30u
#define MB_ICONINFORMATION 0x40u
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7
KVR_WIN32_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- window style and position on the core's SDL window ----
#define GWL_STYLE (-16)
#define WS_OVERLAPPED 0x00000000
#define WS_POPUP ((LONG)0x80000000)
#define WS_VISIBLE 0x10000000
#define WS_CAPTION 0x00C00000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_FRAMECHANGED 0x0020u
KVR_WIN32_API LONG GetWindowLongA(HWND window, int index);
KVR_WIN32_API LONG SetWindowLongA(HWND window, int index, LONG value);
KVR_WIN32_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// ---- resources embedded in each module ----
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define RT_RCDATA MAKEINTRESOURCE(10)
KVR_WIN32_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
KVR_WIN32_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
KVR_WIN32_API LPVOID LockResource(HGLOBAL data);
KVR_WIN32_API DWORD SizeofResource(HMODULE module, HRSRC resource);
KVR_WIN32_API BOOL FreeResource(HGLOBAL data);

// ---- global memory ----
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
KVR_WIN32_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
KVR_WIN32_API LPVOID GlobalLock(HGLOBAL memory);
KVR_WIN32_API BOOL GlobalUnlock(HGLOBAL memory);
KVR_WIN32_API HGLOBAL GlobalFree(HGLOBAL memory);

// ---- time, debug output ----
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
KVR_WIN32_API void GetLocalTime(SYSTEMTIME* time);
// Milliseconds since an arbitrary start; KVR_TICK_MS=n makes it (frames presented) x n.
KVR_WIN32_API DWORD GetTickCount(void);
KVR_WIN32_API void OutputDebugStringA(LPCSTR text);

// ---- threads ----
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
KVR_WIN32_API HANDLE CreateThread(void* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
KVR_WIN32_API BOOL SetThreadPriority(HANDLE thread, int priority);
KVR_WIN32_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
KVR_WIN32_API BOOL CloseHandle(HANDLE handle);
KVR_WIN32_API void Sleep(DWORD milliseconds);

// ---- file version information ----
struct VS_FIXEDFILEINFO {
  DWORD dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS,
      dwFileFlagsMask, dwFileFlags, dwFileOS, dwFileType, dwFileSubtype, dwFileDateMS, dwFileDateLS;
};
KVR_WIN32_API DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
KVR_WIN32_API BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
KVR_WIN32_API BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
}

// ---- interlocked counts ----
inline LONG InterlockedIncrement(volatile LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
