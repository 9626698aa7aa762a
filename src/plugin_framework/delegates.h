// Delegates: callable objects that receive an event, bound to a free function or to a member
// function of an object. Plain classes (not IUnknown); a delegate list owns the ones it holds.
#pragma once

template <typename R, typename A>
class IDelegate1 {
 public:
  virtual ~IDelegate1() = default;
  virtual R Invoke(A argument) = 0;
  virtual bool Compare(IDelegate1* other) = 0;
};

template <typename R, typename A>
class CStaticDelegate1 : public IDelegate1<R, A> {
 public:
  typedef R (*Function)(A);
  explicit CStaticDelegate1(Function function) : function_(function) {}
  R Invoke(A argument) override { return function_(argument); }
  bool Compare(IDelegate1<R, A>* other) override {
    auto* same = dynamic_cast<CStaticDelegate1*>(other);
    return same && same->function_ == function_;
  }

 private:
  Function function_;
};

template <typename T, typename R, typename A>
class CMethodDelegate1 : public IDelegate1<R, A> {
 public:
  typedef R (T::*Method)(A);
  CMethodDelegate1(T* object, Method method) : object_(object), method_(method) {}
  R Invoke(A argument) override { return (object_->*method_)(argument); }
  bool Compare(IDelegate1<R, A>* other) override {
    auto* same = dynamic_cast<CMethodDelegate1*>(other);
    return same && same->object_ == object_ && same->method_ == method_;
  }

 private:
  T* object_;
  Method method_;
};

struct IEvent;
typedef IDelegate1<void, IEvent*> IEventDelegate;

inline IDelegate1<void, IEvent*>* CreateDelegate(void (*function)(IEvent*)) {
  return new CStaticDelegate1<void, IEvent*>(function);
}

template <typename T>
IDelegate1<void, IEvent*>* CreateDelegate(T* object, void (T::*method)(IEvent*)) {
  return new CMethodDelegate1<T, void, IEvent*>(object, method);
}
