/*
 * Reference-counted event that owns a copy of its name and keeps its CRC32 as the id.
 * QueryInterface gives IUnknown or IEvent with one more reference, and Raise passes the event to
 * the event system's shared instance.
 */
#include "CEvent.h"

#include <cstring>

#include "CEventSystem.h"
#include "crc32.h"

CEvent::CEvent(const char* name) : name_(nullptr), id_(0), refCount_(1) {
  // A null name is stored as an empty name.
  if (!name) name = "";
  const size_t length = std::strlen(name);
  name_ = new char[length + 1];
  std::memcpy(name_, name, length + 1);
  id_ = CalcCRC32(name_);
}

CEvent::~CEvent() { delete[] name_; }

HRESULT CEvent::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IEvent) {
    *out = static_cast<IEvent*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG CEvent::AddRef() { return static_cast<ULONG>(++refCount_); }

ULONG CEvent::Release() {
  const int32_t count = --refCount_;
  // Deletes itself when the count reaches zero.
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CEvent::Raise() { return CEventSystem::GetInstance()->Raise(this); }

HRESULT CEvent::GetId(uint32_t* id) {
  if (!id) return E_FAIL;
  *id = id_;
  return S_OK;
}

HRESULT CEvent::GetName(const char** name) {
  if (!name) return E_FAIL;
  *name = name_;
  return S_OK;
}
