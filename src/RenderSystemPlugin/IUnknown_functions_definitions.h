// QueryInterface of the renderer's object classes: IUnknown and the class's own interface, the
// count raised through the shared IUnknown; a miss is E_NOINTERFACE with nothing logged.
#pragma once

#include "renderer_log.h"

#define KVR_DEFINE_QUERY_INTERFACE(Class, Interface, InterfaceId, LoggerExpression)                      \
  HRESULT Class::QueryInterface(REFIID iid, void** out) {                                                 \
    if (!out) return E_POINTER;                                                                           \
    *out = nullptr;                                                                                       \
    if (IsEqualIID(iid, IID_IUnknown)) {                                                                  \
      *out = static_cast<IUnknown*>(static_cast<Interface*>(this));                                       \
    } else if (IsEqualIID(iid, InterfaceId)) {                                                            \
      *out = static_cast<Interface*>(this);                                                               \
    } else {                                                                                              \
      return E_NOINTERFACE;                                                                               \
    }                                                                                                     \
    return KVR_GUARD(LoggerExpression, [&]() -> HRESULT {                                                 \
      static_cast<IUnknown*>(static_cast<Interface*>(this))->AddRef();                                    \
      return S_OK;                                                                                        \
    });                                                                                                   \
  }

// The reference a QueryInterface hands out, added through the object's IUnknown; reports from
// here name this header.
inline HRESULT KvrAddRefGuarded(IUnknown* unknown, ILogger* const& logger) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    unknown->AddRef();
    return S_OK;
  });
}

// One link of an instance's QueryInterface chain served by a mixin: its own interface, and the
// object's IUnknown when it is the first link. The caller adds the reference.
template <typename Interface>
bool KvrMixinLink(Interface* self, REFIID iid, const IID& own, bool answersUnknown, void** out) {
  if (IsEqualIID(iid, own)) {
    *out = self;
  } else if (answersUnknown && IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(self);
  } else {
    return false;
  }
  return true;
}

// A Create operation of an object made from its renderer alone: the out pointer null first, an
// allocation failure reported from the calling source file.
template <typename Object, typename Interface, typename Renderer>
HRESULT KvrCreateObject(Renderer* renderer, Interface** out, const char* file, int line) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return renderer_log::Guard(renderer->GetLogger(), file, line, [&]() -> HRESULT {
    *out = new Object(renderer);
    return S_OK;
  });
}
#define KVR_CREATE_OBJECT(Object, out) KvrCreateObject<Object>(this, out, __FILE__, __LINE__)
