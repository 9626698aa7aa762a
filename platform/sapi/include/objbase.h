// The COM calls that the system makes, on Linux: per-thread initialisation and the creation of
// in-process objects by class id. Declarations only; implemented by libkvr_sapi.so, whose only
// class is the speech voice (sapi.h). There is no registry, marshalling or apartment model.
#pragma once

#include <Unknwn.h>

#define KVR_SAPI_API __attribute__((visibility("default")))

// Wide text is UTF-16 as on Windows. Linux's wchar_t is 32-bit, so WCHAR is char16_t and wide
// literals are written u"...".
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef IUnknown* LPUNKNOWN;

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)

extern "C" {
// S_OK the first time on a thread, S_FALSE when the thread has already initialised.
KVR_SAPI_API HRESULT CoInitialize(LPVOID reserved);
// Balances one CoInitialize of the calling thread.
KVR_SAPI_API void CoUninitialize(void);
// CO_E_NOTINITIALIZED before CoInitialize on the calling thread; REGDB_E_CLASSNOTREG for an
// unknown class, and for the voice when no synthesiser can speak on this machine.
KVR_SAPI_API HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out);
}
