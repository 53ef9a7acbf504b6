// Unknown: the object base of every COM class of the library.
//
// An object has two unknowns. Its non-delegating unknown (IORVOInternalUnknown,
// the object's own identity) counts and queries for the object itself. The
// IUnknown part of each of its class interfaces forwards to the controlling
// unknown: the object itself, or the outer object when it was created
// aggregated. A class derives from Unknown (or from a class standing on it) and
// from Delegating<Self, I> for each interface it implements:
//
//   class Widget : public Unknown, public Delegating<Widget, IWidget> {
//    protected:
//     HRESULT InternalQueryInterface(REFIID riid, void** out) override {
//       if (FindInterface<IWidget>(this, riid, out)) return S_OK;
//       return Unknown::InternalQueryInterface(riid, out);
//     }
//   };
//
// Beyond a class's own interfaces the base answers IUnknown, IClassID (a new
// tear-off each time) and ISupportErrorInfo (likewise, only for classes whose
// error ProgID is not null).
#pragma once

#include <atomic>

#include "com/unknown.h"
#include "frame/process_heap.h"

namespace orvo {

// The non-delegating unknown: IUnknown's operations count and query for the
// object itself; the others follow them in this order.
struct IORVOInternalUnknown : IUnknown {
  virtual const OLECHAR* GetClassName() = 0;
  // Runs the destructors; with bit 0 of `flags` also frees the memory.
  virtual void Destroy(unsigned flags) = 0;
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  // Called by the release that brings the count to 0, just before Destroy.
  virtual void FinalRelease() = 0;
  // What the object offers as error information: its error ProgID and help
  // file, both null for a class that offers none. They share the object's
  // first table, so that no object carries a second one for them.
  virtual const OLECHAR* GetErrorProgID() = 0;
  virtual const OLECHAR* GetErrorHelpFile() = 0;
};

// The texts that classes offering error information answer.
inline constexpr const OLECHAR* kErrorProgID = u"g_errorProgID";
inline constexpr const OLECHAR* kErrorHelpFile = u"g_errorHelpFile";

// Interfaces named once for several classes' QueryInterface.
template <class... Interfaces>
struct InterfaceList {};

class Unknown : public IORVOInternalUnknown, public HeapObject {
 public:
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;

  // IORVOInternalUnknown. QueryInterface answers E_POINTER for a null out and
  // otherwise clears it and asks InternalQueryInterface.
  HRESULT QueryInterface(REFIID riid, void** out) final;
  ULONG AddRef() final { return static_cast<ULONG>(++refs_); }
  ULONG Release() final;
  const OLECHAR* GetClassName() override { return u"Unknown"; }
  void Destroy(unsigned flags) override;
  // Classes without a class identifier of their own: E_NOTIMPL and CLSID_NULL.
  HRESULT GetClassID(CLSID* clsid) override;
  void FinalRelease() override {}

  // No error information.
  const OLECHAR* GetErrorProgID() override { return nullptr; }
  const OLECHAR* GetErrorHelpFile() override { return nullptr; }

  // The object's identity.
  IUnknown* NonDelegatingUnknown() { return static_cast<IORVOInternalUnknown*>(this); }
  // Where the IUnknown part of every class interface goes.
  IUnknown* ControllingUnknown() const { return controlling_; }
  // Whether an outer object controls this one: it then answers for it.
  bool IsAggregated() const {
    return controlling_ != static_cast<const IORVOInternalUnknown*>(this);
  }
  // The current count, as a class factory compares it.
  LONG RefCount() const { return refs_.load(); }

 protected:
  // The construction reference (a count of 1) belongs to whoever constructs.
  explicit Unknown(IUnknown* outer = nullptr);
  virtual ~Unknown();

  // Answers `riid` into `out`, which is not null and has been cleared. A class
  // answers its own interfaces and passes every other identifier on to its base.
  virtual HRESULT InternalQueryInterface(REFIID riid, void** out);

  // Hands out `self` as the first of `Interfaces` that answers `riid` (parents
  // named with ORVO_EXTENDS included), after an AddRef through that interface.
  template <class... Interfaces, class Self>
  static bool FindInterface(Self* self, REFIID riid, void** out) {
    return ((com::AnswersIid<Interfaces>(riid) && Hand<Interfaces>(self, out)) || ...);
  }

  // The same for a list of interfaces named once (InterfaceList<...>{}).
  template <class... Interfaces, class Self>
  static bool FindInterface(Self* self, InterfaceList<Interfaces...>, REFIID riid, void** out) {
    return FindInterface<Interfaces...>(self, riid, out);
  }

  // GetClassID of a class with a class identifier.
  static HRESULT CopyClassId(const CLSID& id, CLSID* out);

 private:
  template <class I, class Self>
  static bool Hand(Self* self, void** out) {
    I* answer = static_cast<I*>(self);
    answer->AddRef();
    *out = answer;
    return true;
  }

  IUnknown* controlling_;
  std::atomic<LONG> refs_{1};
};

// The IUnknown part of a class interface: everything goes to the controlling
// unknown of the Impl object (a class standing on Unknown).
template <class Impl, class I>
class Delegating : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) final {
    return static_cast<Impl*>(this)->ControllingUnknown()->QueryInterface(riid, out);
  }
  ULONG AddRef() final { return static_cast<Impl*>(this)->ControllingUnknown()->AddRef(); }
  ULONG Release() final { return static_cast<Impl*>(this)->ControllingUnknown()->Release(); }
};

}  // namespace orvo
