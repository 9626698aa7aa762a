/*
 * Checks that the DirectX error-text functions give a real description for every HRESULT the
 * layers return, and that the main Direct3D error codes have their fixed numeric values. Each
 * listed code must map to a non-empty description without the word "Unknown", names are checked
 * through DXGetErrorString, and an unrecognised code falls back to a formatted message carrying
 * the code in hex.
 */
#include <dxerr.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrorText, EveryCodeTheLayersReturnHasItsOwnText) {
  const HRESULT codes[] = {S_OK, S_FALSE, E_FAIL, E_OUTOFMEMORY, E_NOINTERFACE, E_INVALIDARG, E_NOTIMPL,
                           D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, D3DERR_NOTAVAILABLE, D3DERR_INVALIDCALL,
                           D3DERR_OUTOFVIDEOMEMORY, D3DERR_DRIVERINTERNALERROR, D3DERR_WRONGTEXTUREFORMAT,
                           (HRESULT)0x88760B59};
  for (HRESULT hr : codes) {
    const std::string text = DXGetErrorDescription(hr);
    EXPECT_FALSE(text.empty());
    // On failure the code is printed in hex.
    EXPECT_EQ(text.find("Unknown"), std::string::npos) << std::hex << hr;
  }
  EXPECT_STREQ(DXGetErrorString(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  // The listed D3DX code must also be known by name, not only by description.
  EXPECT_STREQ(DXGetErrorString((HRESULT)0x88760B59), "D3DXERR_INVALIDDATA");
}

TEST(ErrorText, DocumentedValuesAndUnknownCodes) {
  EXPECT_EQ((uint32_t)D3DERR_INVALIDCALL, 0x8876086Cu);
  EXPECT_EQ((uint32_t)D3DERR_NOTAVAILABLE, 0x8876086Au);
  EXPECT_EQ((uint32_t)D3DERR_WRONGTEXTUREFORMAT, 0x88760818u);
  EXPECT_EQ((uint32_t)D3DERR_DEVICELOST, 0x88760868u);
  EXPECT_EQ((uint32_t)D3DERR_DEVICENOTRESET, 0x88760869u);
  EXPECT_EQ((uint32_t)D3DERR_OUTOFVIDEOMEMORY, 0x8876017Cu);
  // An unrecognised code gives a fixed sentence with the code as eight upper-case hex digits.
  EXPECT_STREQ(DXGetErrorDescription((HRESULT)0x80001234), "Unknown error 0x80001234.");
}

}  // namespace
