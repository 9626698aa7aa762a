// Calls into the Direct3D 9 layer that the core makes when the layer is there: screenshots and
// device loss of a full-screen window that loses focus. They are looked up at run time, so the
// core neither links the layer nor fails without it:
//   HRESULT KvrD3D9SaveScreenshot(HWND window, const char* path)  back buffer of the device on window as PNG
//           (E_FAIL: the file failed, errno says why)
//   void    KvrD3D9SetWindowLost(HWND window, BOOL lost)
// First in the global scope, then in libkvr_d3d9.so if the renderer has loaded it.
#pragma once

#include <Unknwn.h>

struct HWND__;
typedef HWND__* HWND;

typedef HRESULT (*SaveScreenshotFunc)(HWND window, const char* path);
typedef void (*SetWindowLostFunc)(HWND window, BOOL lost);

void* FindLayerFunction(const char* name);
