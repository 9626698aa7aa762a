// DXGetErrorDescription / DXGetErrorString: texts of our own for the codes the layers return.
#include <dxerr.h>

#include <cstdio>

namespace {

// One row of the lookup: the code, the name DXGetErrorString returns, and the text
// DXGetErrorDescription returns.
struct ErrorText {
  HRESULT code;
  const char* name;
  const char* description;
};

// D3DXERR_INVALIDDATA belongs to the D3DX layer; its value is fixed, so it is listed by number.
constexpr HRESULT kD3DXInvalidData = (HRESULT)0x88760B59;

// Find searches this table in order and stops at the first matching code, so a code listed twice
// would only ever show its first row.
constexpr ErrorText kTexts[] = {
    {S_OK, "S_OK", "The operation succeeded."},
    {S_FALSE, "S_FALSE", "The operation succeeded with nothing to do."},
    {E_FAIL, "E_FAIL", "The operation failed."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Not enough memory to complete the operation."},
    {E_NOINTERFACE, "E_NOINTERFACE", "The object does not offer the requested interface."},
    {E_INVALIDARG, "E_INVALIDARG", "An argument is invalid."},
    {E_NOTIMPL, "E_NOTIMPL", "The operation is not implemented."},
    {E_POINTER, "E_POINTER", "A required pointer is null."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device is lost and cannot be reset yet."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device was lost and can now be reset."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "The device does not support the queried technique or format."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "The call is invalid: a parameter or the device state is wrong."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Not enough video memory to complete the operation."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "The graphics driver reported an internal error."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The texture format cannot be used this way."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING", "The device was still drawing with this resource."},
    {kD3DXInvalidData, "D3DXERR_INVALIDDATA", "The data is invalid."},
};

// A pointer into the static table, or null when the code is unlisted.
const ErrorText* Find(HRESULT hr) {
  for (const ErrorText& text : kTexts)
    if (text.code == hr) return &text;
  return nullptr;
}

}  // namespace

// Unlisted codes are formatted into a per-thread buffer, e.g. 0x1234 gives "Unknown error
// 0x00001234.". That pointer stays valid only until the same thread's next unknown code.
extern "C" const char* DXGetErrorDescription(HRESULT hr) {
  if (const ErrorText* text = Find(hr)) return text->description;
  static thread_local char unknown[40];
  std::snprintf(unknown, sizeof unknown, "Unknown error 0x%08X.", (unsigned)hr);
  return unknown;
}

// Unlisted codes return a fixed string, so there is no shared buffer here.
extern "C" const char* DXGetErrorString(HRESULT hr) {
  const ErrorText* text = Find(hr);
  return text ? text->name : "Unknown";
}
