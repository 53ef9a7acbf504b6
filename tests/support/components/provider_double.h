// ProviderDouble: a data-source provider that records its calls, answers what
// the test sets and fails where it is told to.
//
// It comes in three kinds: the current one (IDataSourceProvider), the older one
// (only the ISchematicDataSourceDesign identifier, whose RunQuery takes one
// text) and neither. While a ProviderDoubles scope lives, its four classes are
// creatable by class identifier, three of them listed in the category of
// data-source providers and one not, and every double made takes the scope's
// script and writes its calls into the scope's journal:
//
//   ProviderDoubles doubles;
//   doubles.Fail("Load", E_ACCESSDENIED);
//   ... a data source loads a row naming CLSID_ProviderDouble ...
//   EXPECT_EQ(doubles.Journal(), (Calls{"1:Attach", "1:Load", "1:Detach", "1:Destroyed"}));
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/category.h"
#include "com/com_object.h"
#include "com/stream.h"
#include "com/text.h"
#include "components/data_source_provider_interfaces.h"
#include "components/ids.h"
#include "framework/create_instance.h"
#include "interfaces/dataset.h"

namespace components_test {

// Listed in the category of data-source providers.
inline constexpr CLSID CLSID_ProviderDouble = "{0E7C4B52-91A3-4D6F-B8E2-5A1D3C9F7B01}"_guid;
inline constexpr CLSID CLSID_OlderProviderDouble = "{0E7C4B52-91A3-4D6F-B8E2-5A1D3C9F7B02}"_guid;
inline constexpr CLSID CLSID_PlainConnectionDouble = "{0E7C4B52-91A3-4D6F-B8E2-5A1D3C9F7B03}"_guid;
// Creatable, but not listed in the category.
inline constexpr CLSID CLSID_UnlistedProviderDouble = "{0E7C4B52-91A3-4D6F-B8E2-5A1D3C9F7B04}"_guid;

enum class ProviderKind { kCurrent, kOlder, kNeither };

using Calls = std::vector<std::string>;

// What the doubles made under one scope do and what they were asked.
struct ProviderScript {
  std::map<std::string, HRESULT> failures;  // by operation name
  ComPtr<IUnknown> workspace;               // get_Workspace gives it (null: nothing)
  bool openGivesWorkspace = false;          // Open puts `openWorkspace` in place
  ComPtr<IUnknown> openWorkspace;
  ComPtr<IUnknown> queryResult;   // what RunQuery hands back
  ComPtr<IUnknown> designResult;  // what the design operations hand back
  std::vector<BYTE> savedBytes;   // what Save writes, unless a double loaded others
  Calls journal;                  // "<serial>:<call>" of every double
  int made = 0;
};

class ProviderDouble;

// The scope of the doubles: their classes, their script and their journal.
class ProviderDoubles {
 public:
  ProviderDoubles();
  ~ProviderDoubles();
  ProviderDoubles(const ProviderDoubles&) = delete;
  ProviderDoubles& operator=(const ProviderDoubles&) = delete;

  // The script of the innermost scope; doubles made outside any scope share one
  // of their own.
  static std::shared_ptr<ProviderScript> Current() {
    static const std::shared_ptr<ProviderScript> fallback = std::make_shared<ProviderScript>();
    return current_ ? current_->script_ : fallback;
  }

  void Fail(const std::string& operation, HRESULT failure) {
    script_->failures[operation] = failure;
  }
  void Succeed(const std::string& operation) { script_->failures.erase(operation); }
  void SetWorkspace(IUnknown* workspace) { script_->workspace.Assign(workspace); }
  void SetWorkspaceOnOpen(IUnknown* workspace) {
    script_->openGivesWorkspace = true;
    script_->openWorkspace.Assign(workspace);
  }
  void SetQueryResult(IUnknown* result) { script_->queryResult.Assign(result); }
  void SetDesignResult(IUnknown* result) { script_->designResult.Assign(result); }
  void SetSavedBytes(std::vector<BYTE> bytes) { script_->savedBytes = std::move(bytes); }

  const Calls& Journal() const { return script_->journal; }
  void ClearJournal() { script_->journal.clear(); }
  int Made() const { return script_->made; }

 private:
  struct Registrations;

  static inline ProviderDoubles* current_ = nullptr;
  ProviderDoubles* previous_;
  // Shared with the doubles made under the scope, which may outlive it.
  std::shared_ptr<ProviderScript> script_ = std::make_shared<ProviderScript>();
  std::unique_ptr<Registrations> registrations_;
};

class ProviderDouble : public com::Object<ProviderDouble, ISchematicConnection, IPersistStream> {
 public:
  explicit ProviderDouble(ProviderKind kind = ProviderKind::kCurrent,
                          const CLSID& clsid = CLSID_ProviderDouble)
      : script_(ProviderDoubles::Current()),
        kind_(kind),
        clsid_(clsid),
        serial_(++script_->made),
        bytes_(script_->savedBytes) {}
  ~ProviderDouble() override { Record("Destroyed"); }

  void SetKind(ProviderKind kind) { kind_ = kind; }
  const Calls& CallsMade() const { return calls_; }
  ISchematicDataSource* AttachedDataSource() const { return attached_; }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

  // ISchematicConnection
  HRESULT get_Workspace(IUnknown** workspace) override {
    if (!workspace) return E_POINTER;
    *workspace = nullptr;
    const HRESULT hr = Answer("get_Workspace");
    if (FAILED(hr)) return hr;
    IUnknown* given = opened_ ? opened_.Get() : Script().workspace.Get();
    if (given) given->AddRef();
    *workspace = given;
    return S_OK;
  }
  HRESULT ForwardToConnection(IUnknown* argument) override {
    forwarded_ = argument;
    return Answer("ForwardToConnection");
  }
  HRESULT Open() override {
    const HRESULT hr = Answer("Open");
    if (SUCCEEDED(hr) && Script().openGivesWorkspace) opened_ = Script().openWorkspace;
    return hr;
  }
  IUnknown* Forwarded() const { return forwarded_; }

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream* stream) override {
    HRESULT hr = Answer("Load");
    if (FAILED(hr)) return hr;
    if (!stream) return E_POINTER;
    std::vector<BYTE> bytes;
    BYTE chunk[256];
    ULONG read = 0;
    do {
      hr = stream->Read(chunk, sizeof(chunk), &read);
      if (FAILED(hr)) return hr;
      bytes.insert(bytes.end(), chunk, chunk + read);
    } while (read == sizeof(chunk));
    bytes_ = std::move(bytes);
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL) override {
    const HRESULT hr = Answer("Save");
    if (FAILED(hr)) return hr;
    if (!stream) return E_POINTER;
    ULONG written = 0;
    return stream->Write(bytes_.data(), static_cast<ULONG>(bytes_.size()), &written);
  }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = bytes_.size();
    return S_OK;
  }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    if (riid == IDataSourceProvider::iid && kind_ == ProviderKind::kCurrent) {
      *object = static_cast<IDataSourceProvider*>(&provider_);
    } else if (riid == ISchematicDataSourceDesign::iid && kind_ == ProviderKind::kOlder) {
      *object = static_cast<ISchematicDataSourceDesign*>(&older_);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }

 private:
  ProviderScript& Script() const { return *script_; }
  static std::string Text(BSTR text) {
    return text ? com::Utf16ToUtf8(com::View(text)) : std::string("<null>");
  }

  void Record(const std::string& call) {
    calls_.push_back(call);
    Script().journal.push_back(std::to_string(serial_) + ":" + call);
  }
  // Records the call by its name; the failure set for it, else S_OK.
  HRESULT Answer(const std::string& operation, const std::string& arguments = {}) {
    Record(arguments.empty() ? operation : operation + "(" + arguments + ")");
    const auto failure = Script().failures.find(operation);
    return failure == Script().failures.end() ? S_OK : failure->second;
  }
  HRESULT HandOut(const ComPtr<IUnknown>& given, HRESULT hr, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (SUCCEEDED(hr) && given) given.CopyTo(out);
    return hr;
  }
  HRESULT Design(const std::string& operation, const std::string& value, IUnknown** out) {
    return HandOut(Script().designResult, Answer(operation, value), out);
  }
  HRESULT Query(const std::string& text, IUnknown** out) {
    return HandOut(Script().queryResult, Answer("RunQuery", text), out);
  }

  // The interface of a kind, on an object of its own that the double counts
  // and answers for; both kinds have the two design operations.
  template <class I>
  struct KindPart : I {
    explicit KindPart(ProviderDouble* owner) : owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
      return owner->Controlling()->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return owner->Controlling()->AddRef(); }
    ULONG Release() override { return owner->Controlling()->Release(); }
    HRESULT DesignOperation1(SHORT value, IUnknown** result) override {
      return owner->Design("DesignOperation1", std::to_string(value), result);
    }
    HRESULT DesignOperation2(LONGLONG value, IUnknown** result) override {
      return owner->Design("DesignOperation2", std::to_string(value), result);
    }
    ProviderDouble* owner;
  };

  // The current kind.
  struct Provider final : KindPart<IDataSourceProvider> {
    using KindPart<IDataSourceProvider>::KindPart;
    HRESULT Attach(ISchematicDataSource* dataSource) override {
      owner->attached_ = dataSource;
      return owner->Answer("Attach");
    }
    HRESULT RunQuery(BSTR queryText, BSTR fieldIdText, IUnknown** result) override {
      return owner->Query(Text(queryText) + "|" + Text(fieldIdText), result);
    }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Detach() override {
      owner->attached_ = nullptr;
      return owner->Answer("Detach");
    }
  };

  // The older kind: the data source's design identifier, with one query text.
  struct Older final : KindPart<ISchematicDataSourceDesign> {
    using KindPart<ISchematicDataSourceDesign>::KindPart;
    HRESULT RunQuery(BSTR query, IUnknown** result) override {
      return owner->Query(Text(query), result);
    }
    HRESULT get_Diagrams(IUnknown**) override { return E_NOTIMPL; }
    HRESULT IsUsed(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT IsUnreferenced(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT putref_Connection(ISchematicConnection*) override { return E_NOTIMPL; }
  };

  const std::shared_ptr<ProviderScript> script_;
  ProviderKind kind_;
  CLSID clsid_;
  int serial_;
  Calls calls_;
  std::vector<BYTE> bytes_;
  ComPtr<IUnknown> opened_;
  ISchematicDataSource* attached_ = nullptr;  // uncounted, as a provider keeps it
  IUnknown* forwarded_ = nullptr;
  Provider provider_{this};
  Older older_{this};
};

// The double of one kind under one class identifier, as its class object makes it.
template <ProviderKind Kind, const CLSID& Clsid>
class ProviderDoubleOf final : public ProviderDouble {
 public:
  ProviderDoubleOf() : ProviderDouble(Kind, Clsid) {}
};

struct ProviderDoubles::Registrations {
  com::ClassRegistration<ProviderDoubleOf<ProviderKind::kCurrent, CLSID_ProviderDouble>> current{
      CLSID_ProviderDouble};
  com::ClassRegistration<ProviderDoubleOf<ProviderKind::kOlder, CLSID_OlderProviderDouble>> older{
      CLSID_OlderProviderDouble};
  com::ClassRegistration<ProviderDoubleOf<ProviderKind::kNeither, CLSID_PlainConnectionDouble>>
      neither{CLSID_PlainConnectionDouble};
  com::ClassRegistration<ProviderDoubleOf<ProviderKind::kCurrent, CLSID_UnlistedProviderDouble>>
      unlisted{CLSID_UnlistedProviderDouble};
};

inline constexpr CLSID kListedProviderDoubles[] = {CLSID_ProviderDouble, CLSID_OlderProviderDouble,
                                                   CLSID_PlainConnectionDouble};

inline ProviderDoubles::ProviderDoubles()
    : previous_(current_), registrations_(std::make_unique<Registrations>()) {
  current_ = this;
  ComPtr<ICatRegister> categories;
  if (FAILED(QvCreateInstance(CLSID_StdComponentCategoriesMgr, &categories))) return;
  CATID category[] = {CATID_SchematicDataSourceProviders};
  for (const CLSID& clsid : kListedProviderDoubles) {
    categories->RegisterClassImplCategories(clsid, 1, category);
  }
}

inline ProviderDoubles::~ProviderDoubles() {
  ComPtr<ICatRegister> categories;
  if (SUCCEEDED(QvCreateInstance(CLSID_StdComponentCategoriesMgr, &categories))) {
    CATID category[] = {CATID_SchematicDataSourceProviders};
    for (const CLSID& clsid : kListedProviderDoubles) {
      categories->UnRegisterClassImplCategories(clsid, 1, category);
    }
  }
  current_ = previous_;
}

}  // namespace components_test
