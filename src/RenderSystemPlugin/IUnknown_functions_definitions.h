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
