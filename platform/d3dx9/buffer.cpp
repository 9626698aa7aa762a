// ID3DXBuffer: a counted block of bytes (compiler messages are NUL-terminated text in one).
#include "buffer.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace kvr::dx {
namespace {

class Buffer final : public ID3DXBuffer {
 public:
  // The bytes start zeroed.
  explicit Buffer(DWORD bytes) : data_(bytes) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_ID3DXBuffer) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<ID3DXBuffer*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // A zero-size buffer reports a null pointer.
  LPVOID GetBufferPointer() override { return data_.empty() ? nullptr : data_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(data_.size()); }

 private:
  // The creator holds the first reference, and the last Release deletes the buffer.
  std::atomic<ULONG> refs_{1};
  std::vector<char> data_;
};

}  // namespace

ID3DXBuffer* MakeTextBuffer(const std::string& text) {
  ID3DXBuffer* b = nullptr;
  // The extra byte keeps the NUL, so "ok" needs 3 bytes.
  if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &b))) return nullptr;
  std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
  return b;
}

}  // namespace kvr::dx

extern "C" HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer) {
  // Allocating with nothrow new turns a failed allocation of the object into E_OUTOFMEMORY rather
  // than an exception.
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new (std::nothrow) kvr::dx::Buffer(bytes);
  return *buffer ? S_OK : E_OUTOFMEMORY;
}
