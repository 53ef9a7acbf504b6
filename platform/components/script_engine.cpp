/*
 * Wraps a script library as a COM object that takes code and runs functions by name. A run copies
 * the caller's argument array into values, hands them to the library and copies the answer out
 * into the caller's VARIANT. Setting the language, adding code and running all pass through
 * Answer, which clears the kept failure, turns exceptions into codes and records a new fault for
 * GetError. A language must have been accepted before code can be added.
 */
#include "components/script_engine.h"

#include <utility>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/errorinfo.h"
#include "com/format.h"
#include "com/safearray.h"
#include "com/text.h"
#include "components/script_engine_error.h"
#include "components/script_engine_library.h"
#include "components/script_engine_value.h"
#include "framework/variant.h"

namespace components {
namespace {

using script::Fault;
using script::NoFault;
using script::ScriptError;
using script::Value;

constexpr const OLECHAR* kSource = u"ScriptEngine";

// The length comes from the BSTR itself, so zeros inside the text are kept and a null BSTR gives
// an empty view.
std::u16string_view ViewOf(BSTR text) {
  return {text, SysStringLen(text)};
}

// Keeps an array's data accessed for as long as it lives.
class AccessedData {
 public:
  explicit AccessedData(SAFEARRAY* array) : array_(array) {
    hr_ = SafeArrayAccessData(array_, reinterpret_cast<void**>(&data_));
  }
  ~AccessedData() {
    // A failed access took no lock, so releasing one here would unbalance the array's lock count.
    if (SUCCEEDED(hr_)) SafeArrayUnaccessData(array_);
  }
  AccessedData(const AccessedData&) = delete;
  AccessedData& operator=(const AccessedData&) = delete;

  HRESULT Result() const { return hr_; }
  const VARIANT* Data() const { return data_; }

 private:
  SAFEARRAY* array_;
  VARIANT* data_ = nullptr;
  HRESULT hr_;
};

// The elements of a vector of VARIANT, in index order; references are followed.
ScriptError ReadArguments(SAFEARRAY* array, std::vector<Value>* values) {
  if (!array) return NoFault();
  VARTYPE type = VT_EMPTY;
  if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) ||
      type != VT_VARIANT) {
    return Fault(E_INVALIDARG, u"The arguments must be a one-dimensional array of VARIANT");
  }
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  // The subtraction is done in 64 bits so that extreme bounds cannot overflow. Bounds 5 and 7 give
  // 3 elements, and 0 and -1 give none.
  const int64_t count = int64_t{upper} - lower + 1;
  AccessedData accessed(array);
  if (FAILED(accessed.Result())) {
    return Fault(accessed.Result(), u"The arguments cannot be read");
  }
  values->reserve(static_cast<size_t>(count));
  // The data pointer starts at the first element whatever the lower bound, so the loop counts from
  // 0 while the message counts arguments from 1.
  for (int64_t i = 0; i < count; ++i) {
    Variant copy;
    if (const HRESULT hr = VariantCopyInd(copy.Put(), &accessed.Data()[i]); FAILED(hr)) {
      return Fault(hr, com::FormatW(u"Argument %d cannot be read", static_cast<int32_t>(i + 1)));
    }
    values->emplace_back(std::move(copy));
  }
  return NoFault();
}

class ScriptEngine final : public com::Object<ScriptEngine, IScriptEngine, ISupportErrorInfo> {
 public:
  HRESULT put_Language(BSTR language) override {
    return Answer([&] {
      if (!com::EqualsNoCase(ViewOf(language), kScriptLanguage)) {
        return Fault(E_INVALIDARG,
                     com::FormatW(u"The script language must be %s", kScriptLanguage));
      }
      // A refused language does not reach this line, so an engine that accepted one earlier still
      // takes code.
      languageSet_ = true;
      return NoFault();
    });
  }

  HRESULT AddCode(BSTR code) override {
    return Answer([&] {
      if (!languageSet_) return Fault(E_UNEXPECTED, u"No script language is set");
      return library_.Add(ViewOf(code));
    });
  }

  HRESULT put_Option(LONG) override { return S_OK; }

  HRESULT Run(BSTR procedure, SAFEARRAY* arguments, VARIANT* result) override {
    // The result is emptied before anything can fail. A null pointer is refused inside Answer
    // instead, so that GetError can report it too.
    if (result) VariantInit(result);
    return Answer([&] {
      if (!result) return Fault(E_POINTER, u"Run needs a place for its result");
      std::vector<Value> values;
      if (ScriptError fault = ReadArguments(arguments, &values); fault.Failed()) return fault;
      Value value;
      ScriptError fault = library_.Run(ViewOf(procedure), std::move(values), &value);
      if (fault.Failed()) return fault;
      if (const HRESULT hr = value.CopyTo(result); FAILED(hr)) {
        return Fault(hr, u"The result cannot be handed out");
      }
      return NoFault();
    });
  }

  // This does not go through Answer, which would erase the very failure being asked for.
  HRESULT GetError(LONG* number, LONG* line, BSTR* source, BSTR* description) override {
    if (!number || !line || !source || !description) return E_POINTER;
    *source = nullptr;
    *description = nullptr;
    // Without a failure both texts stay null, which a BSTR reader takes as empty.
    if (lastError_.Failed()) {
      *source = SysAllocString(kSource);
      *description = SysAllocStringLen(lastError_.description.data(),
                                       static_cast<UINT>(lastError_.description.size()));
      if (!*source || !*description) {
        // One of the two allocations may have succeeded, so both are freed and nulled, leaving the
        // caller nothing to release.
        SysFreeString(std::exchange(*source, nullptr));
        SysFreeString(std::exchange(*description, nullptr));
        return E_OUTOFMEMORY;
      }
    }
    *number = lastError_.code;
    *line = lastError_.line;
    return S_OK;
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == IScriptEngine::iid ? S_OK : S_FALSE;
  }

 private:
  // Runs an operation that answers a ScriptError: the previous failure is
  // forgotten, and a new one is kept for GetError and set as the thread's error
  // object. No exception leaves.
  template <class Operation>
  HRESULT Answer(Operation&& operation) {
    lastError_ = ScriptError{};
    const HRESULT hr = com::Guarded([&] { return Keep(operation()); });
    if (FAILED(hr) && !lastError_.Failed()) lastError_.code = hr;  // out of memory
    return hr;
  }

  HRESULT Keep(ScriptError&& error) {
    if (!error.Failed()) return error.code;
    lastError_ = std::move(error);
    // The fault must already be in lastError_, because the error object's description is read from
    // there.
    SetThreadErrorInfo();
    return lastError_.code;
  }

  void SetThreadErrorInfo() const {
    try {
      ComPtr<ICreateErrorInfo> created;
      if (FAILED(CreateErrorInfo(created.Put()))) return;
      // The setters take pointers to writable text, hence the local copies.
      std::u16string source = kSource;
      std::u16string description = lastError_.description;
      created->SetGUID(IScriptEngine::iid);
      created->SetSource(source.data());
      created->SetDescription(description.data());
      if (ComPtr<IErrorInfo> info = created.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
    } catch (...) {
      // Without room for the texts the code and GetError still tell the failure.
    }
  }

  script::ScriptLibrary library_;
  bool languageSet_ = false;
  ScriptError lastError_;
};

const com::ClassRegistration<ScriptEngine> registration(CLSID_ScriptEngine);

}  // namespace
}  // namespace components
