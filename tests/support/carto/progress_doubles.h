// Recording doubles of the cancel tracker and the step progressor that a long
// search is handed: each writes its calls into its `recorder` ("Continue",
// "get_Progressor", "put_Message(text)", "put_MaxRange(20)", "Show", "Step",
// ...) and fails any of them as the recorder is told. The tracker answers
// VARIANT_FALSE from its `stopAt`-th continue query on (0: never) and hands out
// the progressor it holds, by default a new StepProgressorDouble.
//
//   ComPtr<CancelTrackerDouble> tracker = CancelTrackerDouble::Make();
//   tracker->stopAt = 3;
//   tracker->Progressor()->recorder.Fail("Step", E_FAIL);
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "com/com_object.h"
#include "com/text.h"
#include "host/carto/interfaces.h"
#include "support/call_recorder.h"

namespace orvo::testing {

class StepProgressorDouble final : public com::Object<StepProgressorDouble, IStepProgressor> {
 public:
  CallRecorder recorder;
  std::u16string message;
  LONG minimum = 0, maximum = 100, step = 1, position = 0;
  bool visible = false;

  HRESULT get_Message(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder.Told("get_Message");
    if (FAILED(hr)) return hr;
    *out = SysAllocStringLen(message.data(), static_cast<UINT>(message.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT put_Message(BSTR text) override {
    const HRESULT hr = recorder.Told("put_Message", com::Utf16ToUtf8(com::View(text)));
    if (SUCCEEDED(hr)) message.assign(com::View(text));
    return hr;
  }
  HRESULT get_MinRange(LONG* out) override { return Get("get_MinRange", minimum, out); }
  HRESULT put_MinRange(LONG value) override { return Put("put_MinRange", value, &minimum); }
  HRESULT get_StepValue(LONG* out) override { return Get("get_StepValue", step, out); }
  HRESULT put_StepValue(LONG value) override { return Put("put_StepValue", value, &step); }
  HRESULT get_Position(LONG* out) override { return Get("get_Position", position, out); }
  HRESULT put_Position(LONG value) override { return Put("put_Position", value, &position); }
  HRESULT get_MaxRange(LONG* out) override { return Get("get_MaxRange", maximum, out); }
  HRESULT put_MaxRange(LONG value) override { return Put("put_MaxRange", value, &maximum); }
  HRESULT Show() override { return Flag("Show", true); }
  HRESULT Hide() override { return Flag("Hide", false); }
  // Moves on by the step, as far as the maximum.
  HRESULT Step() override {
    const HRESULT hr = recorder.Told("Step");
    if (SUCCEEDED(hr))
      position = static_cast<LONG>(std::min<int64_t>(int64_t{position} + step, maximum));
    return hr;
  }
  HRESULT get_Visible(VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = VARIANT_FALSE;
    const HRESULT hr = recorder.Told("get_Visible");
    if (SUCCEEDED(hr)) *out = visible ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
  }

 private:
  HRESULT Get(const char* operation, LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = 0;
    const HRESULT hr = recorder.Told(operation);
    if (SUCCEEDED(hr)) *out = value;
    return hr;
  }
  HRESULT Put(const char* operation, LONG value, LONG* kept) {
    const HRESULT hr = recorder.Told(operation, std::to_string(value));
    if (SUCCEEDED(hr)) *kept = value;
    return hr;
  }
  HRESULT Flag(const char* operation, bool shown) {
    const HRESULT hr = recorder.Told(operation);
    if (SUCCEEDED(hr)) visible = shown;
    return hr;
  }
};

class CancelTrackerDouble final : public com::Object<CancelTrackerDouble, ICancelTracker> {
 public:
  static ComPtr<CancelTrackerDouble> Make() {
    ComPtr<CancelTrackerDouble> made;
    com::MakeObject(&made);
    ComPtr<StepProgressorDouble> progressor;
    com::MakeObject(&progressor);
    made->progressor = ComPtr<IUnknown>(static_cast<IStepProgressor*>(progressor.Get()));
    return made;
  }

  CallRecorder recorder;
  int stopAt = 0;  // the continue query that first answers VARIANT_FALSE; 0: none
  int asked = 0;   // continue queries so far
  ComPtr<IUnknown> progressor;

  // The progressor it holds, when it is a double.
  StepProgressorDouble* Progressor() const {
    ComPtr<IStepProgressor> step;
    if (!progressor || FAILED(QueryInterfaceAs(progressor.Get(), &step)) || !step) return nullptr;
    return dynamic_cast<StepProgressorDouble*>(step.Get());
  }

  HRESULT Continue(VARIANT_BOOL* goOn) override {
    if (!goOn) return E_POINTER;
    *goOn = VARIANT_TRUE;
    const HRESULT hr = recorder.Told("Continue");
    ++asked;
    if (SUCCEEDED(hr) && stopAt > 0 && asked >= stopAt) *goOn = VARIANT_FALSE;
    return hr;
  }
  HRESULT get_Progressor(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder.Told("get_Progressor");
    return FAILED(hr) ? hr : progressor.CopyTo(out);
  }
  HRESULT putref_Progressor(IUnknown* given) override {
    const HRESULT hr = recorder.Told("putref_Progressor");
    if (SUCCEEDED(hr)) progressor.Assign(given);
    return hr;
  }
  HRESULT Cancel() override {
    const HRESULT hr = recorder.Told("Cancel");
    if (SUCCEEDED(hr) && (stopAt == 0 || stopAt > asked + 1)) stopAt = asked + 1;
    return hr;
  }
  HRESULT Reset() override {
    const HRESULT hr = recorder.Told("Reset");
    if (SUCCEEDED(hr)) stopAt = 0;
    return hr;
  }
};

}  // namespace orvo::testing
