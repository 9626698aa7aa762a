// Releases a held interface, if any, and clears the pointer.
#pragma once

template <typename T>
void SafeRelease(T*& object) {
  if (object) object->Release();
  object = nullptr;
}
