// File version information. Our modules carry no version block, so every query answers "none";
// callers then skip their version checks, as they do on Windows for an unversioned file.
#include <windows.h>

extern "C" DWORD GetFileVersionInfoSizeA(LPCSTR, LPDWORD handle) {
  if (handle) *handle = 0;
  return 0;
}

extern "C" BOOL GetFileVersionInfoA(LPCSTR, DWORD, DWORD, LPVOID) { return FALSE; }

extern "C" BOOL VerQueryValueA(LPCVOID, LPCSTR, LPVOID* buffer, UINT* length) {
  if (buffer) *buffer = nullptr;
  if (length) *length = 0;
  return FALSE;
}
