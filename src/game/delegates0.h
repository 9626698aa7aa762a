// The game's zero-argument delegates: how the GUI's click handlers reach the game object. The
// executable's own instance of the engine's delegate scheme (the plugins use the one-argument
// form). A list owns the delegates it stores.
#pragma once

#include <cstddef>
#include <vector>

class IDelegate0 {
 public:
  virtual ~IDelegate0() = default;
  virtual void Invoke() = 0;
  virtual bool Compare(IDelegate0* other) = 0;
};

template <typename T, typename R>
class CMethodDelegate0 : public IDelegate0 {
 public:
  typedef R (T::*Method)();
  CMethodDelegate0(T* object, Method method) : object_(object), method_(method) {}
  void Invoke() override { (object_->*method_)(); }
  bool Compare(IDelegate0* other) override {
    auto* same = dynamic_cast<CMethodDelegate0*>(other);
    return same && same->object_ == object_ && same->method_ == method_;
  }

 private:
  T* object_;
  Method method_;
};

class CDelegateList0 {
 public:
  CDelegateList0() = default;
  ~CDelegateList0() { Clear(); }
  CDelegateList0(const CDelegateList0&) = delete;
  CDelegateList0& operator=(const CDelegateList0&) = delete;

  // A null or an equal of a stored delegate is not stored (and stays the caller's).
  void Add(IDelegate0* delegate) {
    if (!delegate) return;
    for (IDelegate0* stored : delegates_)
      if (stored->Compare(delegate)) return;
    delegates_.push_back(delegate);
  }
  void Clear() {
    for (IDelegate0* stored : delegates_) delete stored;
    delegates_.clear();
  }
  void Invoke() {
    // By index: a delegate may add to the list while it runs.
    for (size_t i = 0; i < delegates_.size(); ++i) delegates_[i]->Invoke();
  }
  bool IsEmpty() const { return delegates_.empty(); }
  size_t Count() const { return delegates_.size(); }

 private:
  std::vector<IDelegate0*> delegates_;
};
