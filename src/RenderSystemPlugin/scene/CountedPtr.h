// The render path's shared holder: a pointer to one heap record {object, count} that every copy
// shares. The last holder to go destroys the object through its virtual destructor. The count is
// plain: the render path runs on the renderer's one thread.
#pragma once

#include <cstdint>
#include <utility>

template <typename T>
class CountedPtr {
 public:
  CountedPtr() = default;
  // Takes the object; if the record cannot be made the object is destroyed before the throw.
  explicit CountedPtr(T* object) {
    try {
      record_ = new Record{object, 1};
    } catch (...) {
      delete object;
      throw;
    }
  }
  CountedPtr(const CountedPtr& other) : record_(other.record_) {
    if (record_) ++record_->count;
  }
  CountedPtr(CountedPtr&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  CountedPtr& operator=(CountedPtr other) noexcept {
    std::swap(record_, other.record_);
    return *this;
  }
  ~CountedPtr() { Reset(); }

  void Reset() {
    Record* record = std::exchange(record_, nullptr);
    if (record && --record->count == 0) {
      delete record->object;
      delete record;
    }
  }
  T* Get() const { return record_ ? record_->object : nullptr; }
  T* operator->() const { return record_->object; }
  T& operator*() const { return *record_->object; }
  explicit operator bool() const { return Get() != nullptr; }
  int32_t Count() const { return record_ ? record_->count : 0; }

 private:
  struct Record {
    T* object;
    int32_t count;
  };
  Record* record_ = nullptr;
};
