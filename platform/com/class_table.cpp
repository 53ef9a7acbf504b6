// The process-wide class table and creation by class identifier.
#include "com/class_table.h"

#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/heap.h"
#include "com/module.h"
#include "com/registry.h"
#include "com/system.h"
#include "com/text.h"

namespace {

struct Registration {
  DWORD cookie;
  DWORD context;
  ComPtr<IUnknown> classObject;
  // The class object's IClassFactory once a creation has asked for it: an
  // object answers an interface for as long as it lives, so creations after the
  // first skip the query (and the counting around it).
  ComPtr<IClassFactory> factory;
};

constexpr DWORD kOutOfProcess = CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Whether a registration made for `registered` serves a request for `asked`.
// Every class of this process is served in process, whatever is asked; one
// registered as a local or remote server only, to a request that names one.
bool Serves(DWORD registered, DWORD asked) {
  const bool outOfProcessOnly =
      (registered & CLSCTX_INPROC) == 0 && (registered & kOutOfProcess) != 0;
  return !outOfProcessOnly || (registered & asked & kOutOfProcess) != 0;
}

class ClassTable {
  // The table's memory comes from the process heap, so that tests can make it fail.
  template <class K, class V, class Hash = std::hash<K>>
  using Map =
      std::unordered_map<K, V, Hash, std::equal_to<K>, com::HeapAllocator<std::pair<const K, V>>>;
  using Stack = std::vector<Registration, com::HeapAllocator<Registration>>;
  using ByClass = Map<CLSID, Stack, com::GuidHash>;
  struct RecentStack {
    CLSID clsid{};
    Stack* stack = nullptr;
  };
  static constexpr size_t kRecentSlots = 16;

 public:
  static ClassTable& Instance() {
    // Never destroyed: libraries revoke their registrations from their own static
    // destructors, which may run after this library's.
    static ClassTable* table = new ClassTable;
    return *table;
  }

  // All or nothing: should an allocation fail, the table is left as it was.
  HRESULT Register(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD* cookie) {
    std::lock_guard guard(lock_);
    const DWORD issued = NextCookie();
    try {
      classOf_.emplace(issued, clsid);
      try {
        Push(clsid, {issued, context, ComPtr<IUnknown>(classObject), nullptr});
      } catch (...) {
        classOf_.erase(issued);
        throw;
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    *cookie = issued;
    return S_OK;
  }

  HRESULT Revoke(DWORD cookie) {
    ComPtr<IUnknown> revoked;  // released after the lock is left
    ComPtr<IClassFactory> revokedFactory;
    {
      std::lock_guard guard(lock_);
      const auto found = classOf_.find(cookie);
      if (found == classOf_.end()) return E_INVALIDARG;
      auto stack = byClass_.find(found->second);
      auto& entries = stack->second;
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->cookie == cookie) {
          revoked = std::move(it->classObject);
          revokedFactory = std::move(it->factory);
          entries.erase(it);
          break;
        }
      }
      if (entries.empty()) EraseStack(stack);
      classOf_.erase(found);
    }
    return S_OK;
  }

  // The class object registered last for `clsid` that serves `context`, or null.
  ComPtr<IUnknown> Find(REFCLSID clsid, DWORD context) {
    std::lock_guard guard(lock_);
    const Registration* found = Serving(clsid, context);
    return found ? found->classObject : nullptr;
  }

  // CoGetClassObject for IClassFactory from the registrations, the answer kept
  // with the registration that gave it. `registered` false (and S_OK): no
  // registration serves `context`.
  HRESULT FindFactory(REFCLSID clsid, DWORD context, ComPtr<IClassFactory>* factory,
                      bool* registered) {
    ComPtr<IUnknown> classObject;
    DWORD cookie = 0;
    {
      std::lock_guard guard(lock_);
      const Registration* found = Serving(clsid, context);
      *registered = found != nullptr;
      if (!found) return S_OK;
      if (found->factory) {
        *factory = found->factory;
        return S_OK;
      }
      classObject = found->classObject;
      cookie = found->cookie;
    }
    // The query runs outside the lock: a class object may create objects as it answers.
    const HRESULT hr = classObject->QueryInterface(IClassFactory::iid, factory->PutVoid());
    if (FAILED(hr) || !*factory) return hr;
    std::lock_guard guard(lock_);
    if (Registration* still = ByCookie(clsid, cookie)) {
      if (!still->factory) still->factory = *factory;
    }
    return S_OK;
  }

 private:
  // The registration that serves `context` for `clsid`, or null; the lock is held.
  Registration* Serving(REFCLSID clsid, DWORD context) {
    Stack* entries = StackOf(clsid);
    if (!entries) return nullptr;
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) {
      if (Serves(it->context, context)) return &*it;
    }
    return nullptr;
  }

  // The registration of `cookie` while it lasts, or null; the lock is held.
  Registration* ByCookie(REFCLSID clsid, DWORD cookie) {
    Stack* entries = StackOf(clsid);
    if (!entries) return nullptr;
    for (Registration& entry : *entries) {
      if (entry.cookie == cookie) return &entry;
    }
    return nullptr;
  }

  // The registrations of `clsid`, or null; the lock is held. Creation asks
  // for a handful of classes over and over: the stack found last for a slot
  // of the identifier's hash answers again without the map's bucket walk.
  // The map keeps its values in place when it grows, so only a stack that
  // goes takes its slot with it.
  Stack* StackOf(REFCLSID clsid) {
    RecentStack& recent = recent_[SlotOf(clsid)];
    if (recent.stack && recent.clsid == clsid) return recent.stack;
    const auto found = byClass_.find(clsid);
    if (found == byClass_.end()) return nullptr;
    recent = {clsid, &found->second};
    return recent.stack;
  }

  void EraseStack(ByClass::iterator stack) {
    RecentStack& recent = recent_[SlotOf(stack->first)];
    if (recent.stack == &stack->second) recent = {};
    byClass_.erase(stack);
  }

  static size_t SlotOf(REFCLSID clsid) { return com::GuidHash()(clsid) % kRecentSlots; }

  // Puts a registration on top of its class's stack; a stack made for it goes
  // again when that fails.
  void Push(REFCLSID clsid, Registration registration) {
    const auto [stack, made] = byClass_.try_emplace(clsid);
    try {
      stack->second.push_back(std::move(registration));
    } catch (...) {
      if (made) EraseStack(stack);
      throw;
    }
  }

  DWORD NextCookie() {
    do {
      ++lastCookie_;
    } while (lastCookie_ == 0 || classOf_.count(lastCookie_));
    return lastCookie_;
  }

  std::mutex lock_;
  ByClass byClass_;
  Map<DWORD, CLSID> classOf_;
  std::array<RecentStack, kRecentSlots> recent_{};
  DWORD lastCookie_ = 0;
};

// Sets the thread's error information to `description` and answers `hr`.
HRESULT FailWithErrorInfo(HRESULT hr, REFGUID guid, const std::u16string& description) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.Put()))) {
    create->SetGUID(guid);
    create->SetSource(const_cast<LPOLESTR>(u"CoGetClassObject"));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    SetErrorInfo(0, create.As<IErrorInfo>().Get());
  }
  return hr;
}

using DllGetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

// Loads an in-process server the first time it is asked for; it is never freed,
// since the objects it made may outlive any count of them kept here.
HMODULE LoadServer(const std::u16string& path) {
  static std::mutex* lock = new std::mutex;
  static auto* loaded = new std::unordered_map<std::u16string, HMODULE>;
  {
    std::lock_guard guard(*lock);
    if (auto found = loaded->find(path); found != loaded->end()) return found->second;
  }
  // Loading runs the module's initialisation, which may register classes: no lock is held.
  HMODULE module = LoadLibraryW(path.c_str());
  if (module) {
    std::lock_guard guard(*lock);
    // Another thread may have loaded it meanwhile: keep one load only.
    if (!loaded->emplace(path, module).second) FreeLibrary(module);
  }
  return module;
}

// Asks the in-process server registered for `clsid` for its class object. The
// module is loaded once and stays loaded for the life of the process.
HRESULT GetFromInprocServer(REFCLSID clsid, REFIID riid, void** object) {
  const std::u16string key = u"CLSID\\" + com::GuidToString(clsid) + u"\\InprocServer32";
  const std::optional<std::u16string> path = com::ReadRegistryText(HKEY_CLASSES_ROOT, key);
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  HMODULE module = LoadServer(*path);
  if (!module) {
    const HRESULT hr = PathFileExistsW(path->c_str()) ? CO_E_ERRORINDLL : CO_E_DLLNOTFOUND;
    return FailWithErrorInfo(hr, clsid, com::LastLoaderError());
  }
  auto entry =
      reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!entry) {
    return FailWithErrorInfo(
        CO_E_ERRORINDLL, clsid,
        *path + u" does not export DllGetClassObject: " + com::LastLoaderError());
  }
  return entry(clsid, riid, object);
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD,
                              DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!classObject) return E_INVALIDARG;
  return ClassTable::Instance().Register(clsid, classObject, context, cookie);
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  return ClassTable::Instance().Revoke(cookie);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (ComPtr<IUnknown> registered = ClassTable::Instance().Find(clsid, context)) {
    return registered->QueryInterface(riid, object);
  }
  return GetFromInprocServer(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  bool registered = false;
  HRESULT hr = ClassTable::Instance().FindFactory(clsid, context, &factory, &registered);
  if (!registered) hr = GetFromInprocServer(clsid, IClassFactory::iid, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(outer, riid, object);
}

HRESULT OleRun(IUnknown* object) {
  return object ? S_OK : E_INVALIDARG;
}
