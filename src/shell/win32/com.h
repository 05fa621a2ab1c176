// Owning COM pointers, the IUnknown of our own COM objects, and COM handler
// objects made from a function.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <functional>
#include <utility>

// COM objects are released, never deleted through an interface: their
// interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace lk::shell::win32 {

// Holds one reference to a COM object and releases it once.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : m_object(other.m_object) {
    if (m_object != nullptr) m_object->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller owns (a new object's first one).
  static ComPtr adopt(Interface* object) {
    ComPtr held;
    held.m_object = object;
    return held;
  }
  // Adds a reference of its own to a borrowed pointer.
  static ComPtr share(Interface* object) {
    if (object != nullptr) object->AddRef();
    return adopt(object);
  }

  Interface* get() const { return m_object; }
  Interface* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  // For the out-parameter of a call that hands a reference over.
  Interface** put() {
    reset();
    return &m_object;
  }
  void reset() {
    if (m_object != nullptr) std::exchange(m_object, nullptr)->Release();
  }

 private:
  Interface* m_object = nullptr;
};

// IUnknown for an object that implements the one interface `Interface`
// (which names its `iid`). The creator holds the first reference; the last
// Release deletes the object.
template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, Interface::iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> m_references{1};
};

// A COM object implementing the handler interface `Interface`, whose only
// method Invoke(Args...) calls `body`. The runtime keeps it alive for as
// long as it holds the handler.
template <typename Interface, typename... Args>
class Handler final : public ComObject<Interface> {
 public:
  explicit Handler(std::function<HRESULT(Args...)> body) : m_body(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_body(args...); }

 private:
  std::function<HRESULT(Args...)> m_body;
};

// The Handler type of an interface, from its Invoke's parameters.
template <typename Method>
struct HandlerOfMethod;
template <typename Interface, typename... Args>
struct HandlerOfMethod<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  using Type = Handler<Interface, Args...>;
};

// make_handler<ICoreWebView2WebMessageReceivedEventHandler>([](ICoreWebView2*, auto* args) { ... })
template <typename Interface, typename Body>
ComPtr<Interface> make_handler(Body body) {
  using Made = typename HandlerOfMethod<decltype(&Interface::Invoke)>::Type;
  return ComPtr<Interface>::adopt(new Made(std::move(body)));
}

}  // namespace lk::shell::win32

#pragma GCC diagnostic pop
