// Recording doubles of the host's renderers, of any of the kinds an import of
// a layer reads (host/carto/renderer_kinds.h).
//
// A RendererDouble always answers IFeatureRenderer and IPersistStream, and the
// kind interfaces its `kinds` name, with the fields, sub-renderers and symbols
// a test sets. While a RendererDoubles scope lives its class identifier is
// registered, so a double copies through its stream form (CloneRenderer, a
// layer template saved and read back) into a new double; every double made
// under the scope writes its calls into the scope's one journal as
// "<serial>:<call>" (the serial counts the doubles made under the scope, copies
// included) and fails where the scope is told, by call ("UniqueValues.get_Field")
// or for one double ("2:Load"):
//
//   RendererDoubles renderers;
//   ComPtr<RendererDouble> renderer = renderers.Make(kUniqueValuesKind);
//   renderer->valueFields = {u"TYPE", u"STATUS"};
//   ... an import copies the renderer and reads its fields ...
//   EXPECT_EQ(renderers.Journal(), (Calls{"1:UniqueValues.get_FieldCount",
//                                         "1:UniqueValues.get_Field(0)", ...}));
//
// A network-analysis double made by Make hands out a new simple symbol of the
// host for its first part and a new text symbol for its second.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/class_table.h"
#include "com/text.h"
#include "host/carto/interfaces.h"
#include "host/carto/renderer_kinds.h"
#include "host/carto/streamed_object.h"
#include "support/components/double_scope.h"
#include "support/components/scoped_class.h"
#include "support/part_of.h"

namespace orvo::testing {

inline constexpr CLSID CLSID_RendererDouble = "{6A0F2C1E-5B7D-4E93-A1C4-8D2E7F3B9A51}"_guid;

// The kind interfaces a double answers, as bits of `kinds`.
enum RendererKind : uint32_t {
  kNetworkAnalysisKind = 1u << 0,  // INetworkAnalysisRenderer
  kRotationKind = 1u << 1,         // IRotationRenderer
  kUniqueValuesKind = 1u << 2,     // IUniqueValueRenderer
  kChartKind = 1u << 3,            // IChartRenderer
  kClassBreaksKind = 1u << 4,      // IClassBreaksRenderer
  kGraduatedBreaksKind = 1u << 5,  // IGraduatedBreaksRenderer
  kSingleFieldKind = 1u << 6,      // ISingleFieldRenderer
  kBivariateKind = 1u << 7,        // IBivariateRenderer
};

struct RendererScript {
  std::map<std::string, HRESULT> failures;
  std::vector<std::string> journal;
  int made = 0;
};

class RendererDouble;

class RendererDoubles : public components_test::DoubleScope<RendererScript> {
 public:
  // A new double answering the kinds of `kinds`.
  ComPtr<RendererDouble> Make(uint32_t kinds);

  void Fail(const std::string& call, HRESULT failure) { Get().failures[call] = failure; }
  void Succeed(const std::string& call) { Get().failures.erase(call); }
  const std::vector<std::string>& Journal() const { return Get().journal; }
  void ClearJournal() { Get().journal.clear(); }
  int Made() const { return Get().made; }

 private:
  ScopedClass<RendererDouble> class_{CLSID_RendererDouble};
};

class RendererDouble final : public host::carto::StreamedObject<RendererDouble, IFeatureRenderer> {
 public:
  static constexpr CLSID kClassId = CLSID_RendererDouble;
  static constexpr char kFormMagic[4] = {'T', 'R', 'D', 'B'};
  static constexpr const char16_t* kFormName = u"renderer double";

  RendererDouble() : script_(RendererDoubles::Current()), serial_(++script_->made) {}

  // The double behind a renderer, or null when it is none.
  static RendererDouble* Of(IUnknown* renderer) {
    ComPtr<IPersistStream> persist;
    CLSID clsid{};
    if (!renderer || FAILED(QueryInterfaceAs(renderer, &persist)) || !persist ||
        FAILED(persist->GetClassID(&clsid)) || clsid != kClassId) {
      return nullptr;
    }
    return static_cast<RendererDouble*>(static_cast<IPersistStream*>(persist.Get()));
  }

  int Serial() const { return serial_; }
  // The double as the renderer it is.
  IFeatureRenderer* AsRenderer() { return this; }

  // What it answers.
  uint32_t kinds = 0;
  std::vector<std::u16string> valueFields;  // unique values and chart
  std::u16string rotationField;
  std::u16string field;               // class breaks, graduated breaks, single field
  std::u16string normalizationField;  // class breaks, graduated breaks
  ComPtr<IFeatureRenderer> firstRenderer, secondRenderer;  // bivariate
  ComPtr<ISymbol> featureSymbol;                           // network analysis
  ComPtr<ITextSymbol> labelSymbol;

  // IFeatureRenderer: the network-analysis symbol, else none.
  HRESULT get_SymbolByFeature(IFeature*, ISymbol** symbol) override {
    return Give("get_SymbolByFeature", featureSymbol, symbol);
  }

  // IPersistStream, recorded.
  HRESULT Load(IStream* stream) override {
    const HRESULT hr = Told("Load");
    return FAILED(hr) ? hr : StreamedObject::Load(stream);
  }
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    const HRESULT hr = Told("Save");
    return FAILED(hr) ? hr : StreamedObject::Save(stream, clearDirty);
  }

  HRESULT WriteBody(IStream* stream) const {
    using namespace host::carto;
    HRESULT hr = QvStreamWriteValue(stream, kinds);
    if (SUCCEEDED(hr)) hr = QvStreamWriteValue(stream, static_cast<uint32_t>(valueFields.size()));
    for (size_t i = 0; SUCCEEDED(hr) && i < valueFields.size(); ++i)
      hr = WriteText(stream, valueFields[i]);
    for (const std::u16string* text : {&rotationField, &field, &normalizationField}) {
      if (SUCCEEDED(hr)) hr = WriteText(stream, *text);
    }
    for (IUnknown* object : std::initializer_list<IUnknown*>{
             firstRenderer.Get(), secondRenderer.Get(), featureSymbol.Get(), labelSymbol.Get()}) {
      if (SUCCEEDED(hr)) hr = WriteNested(stream, object);
    }
    return hr;
  }
  HRESULT ReadBody(IStream* stream) {
    using namespace host::carto;
    uint32_t readKinds = 0, count = 0;
    HRESULT hr = QvStreamReadValue(stream, &readKinds);
    if (SUCCEEDED(hr)) hr = QvStreamReadValue(stream, &count);
    std::vector<std::u16string> readFields;
    for (uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i) {
      std::u16string text;
      hr = ReadText(stream, &text);
      readFields.push_back(std::move(text));
    }
    std::u16string texts[3];
    for (std::u16string& text : texts) {
      if (SUCCEEDED(hr)) hr = ReadText(stream, &text);
    }
    ComPtr<IFeatureRenderer> first, second;
    ComPtr<ISymbol> symbol;
    ComPtr<ITextSymbol> text;
    if (SUCCEEDED(hr)) hr = ReadNested(stream, &first, u"renderer");
    if (SUCCEEDED(hr)) hr = ReadNested(stream, &second, u"renderer");
    if (SUCCEEDED(hr)) hr = ReadNested(stream, &symbol, u"symbol");
    if (SUCCEEDED(hr)) hr = ReadNested(stream, &text, u"text symbol");
    if (FAILED(hr)) return hr;
    kinds = readKinds;
    valueFields = std::move(readFields);
    rotationField = std::move(texts[0]);
    field = std::move(texts[1]);
    normalizationField = std::move(texts[2]);
    firstRenderer = std::move(first);
    secondRenderer = std::move(second);
    featureSymbol = std::move(symbol);
    labelSymbol = std::move(text);
    return S_OK;
  }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    IUnknown* part = nullptr;
    if (Answers<INetworkAnalysisRenderer>(kNetworkAnalysisKind, riid)) {
      part = &networkAnalysis_;
    } else if (Answers<IRotationRenderer>(kRotationKind, riid)) {
      part = &rotation_;
    } else if (Answers<IUniqueValueRenderer>(kUniqueValuesKind, riid)) {
      part = &uniqueValues_;
    } else if (Answers<IChartRenderer>(kChartKind, riid)) {
      part = &chart_;
    } else if (Answers<IClassBreaksRenderer>(kClassBreaksKind, riid)) {
      part = &classBreaks_;
    } else if (Answers<IGraduatedBreaksRenderer>(kGraduatedBreaksKind, riid)) {
      part = &graduatedBreaks_;
    } else if (Answers<ISingleFieldRenderer>(kSingleFieldKind, riid)) {
      part = &singleField_;
    } else if (Answers<IBivariateRenderer>(kBivariateKind, riid)) {
      part = &bivariate_;
    }
    if (!part) return E_NOINTERFACE;
    *object = part;
    part->AddRef();
    return S_OK;
  }

 private:
  // Writes "<serial>:<call>" into the journal and answers the failure set for
  // the call, for this double or any.
  HRESULT Told(const std::string& call) {
    const std::string serialCall = std::to_string(serial_) + ":" + call;
    script_->journal.push_back(serialCall);
    // A failure is set by the call without its argument.
    const std::string operation = call.substr(0, call.find('('));
    for (const std::string& key : {std::to_string(serial_) + ":" + operation, operation}) {
      const auto failure = script_->failures.find(key);
      if (failure != script_->failures.end()) return failure->second;
    }
    return S_OK;
  }
  template <class I>
  HRESULT Give(const std::string& call, const ComPtr<I>& value, I** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = Told(call);
    return FAILED(hr) ? hr : value.CopyTo(out);
  }
  HRESULT GiveText(const std::string& call, const std::u16string& value, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = Told(call);
    if (FAILED(hr)) return hr;
    *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GiveValueField(const std::string& kind, LONG index, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = Told(kind + ".get_Field(" + std::to_string(index) + ")");
    if (FAILED(hr)) return hr;
    if (index < 0 || static_cast<size_t>(index) >= valueFields.size()) return E_INVALIDARG;
    const std::u16string& text = valueFields[static_cast<size_t>(index)];
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GiveCount(const std::string& kind, LONG* count) {
    if (!count) return E_POINTER;
    *count = 0;
    const HRESULT hr = Told(kind + ".get_FieldCount");
    if (SUCCEEDED(hr)) *count = static_cast<LONG>(valueFields.size());
    return hr;
  }
  template <class I>
  bool Answers(uint32_t kind, REFIID riid) const {
    return (kinds & kind) && riid == I::iid;
  }

  // A kind interface on an object of its own whose IUnknown part is the double's.
  template <class I>
  using Part = PartOf<I, RendererDouble>;
  struct NetworkAnalysisPart final : Part<INetworkAnalysisRenderer> {
    using PartOf::PartOf;
    HRESULT get_FeatureSymbol(ISymbol** symbol) override {
      return owner->Give("NetworkAnalysis.get_FeatureSymbol", owner->featureSymbol, symbol);
    }
    HRESULT get_LabelSymbol(ITextSymbol** symbol) override {
      return owner->Give("NetworkAnalysis.get_LabelSymbol", owner->labelSymbol, symbol);
    }
  };
  struct RotationPart final : Part<IRotationRenderer> {
    using PartOf::PartOf;
    HRESULT get_RotationField(BSTR* out) override {
      return owner->GiveText("Rotation.get_RotationField", owner->rotationField, out);
    }
  };
  struct UniqueValuesPart final : Part<IUniqueValueRenderer> {
    using PartOf::PartOf;
    HRESULT get_FieldCount(LONG* count) override { return owner->GiveCount("UniqueValues", count); }
    HRESULT get_Field(LONG index, BSTR* out) override {
      return owner->GiveValueField("UniqueValues", index, out);
    }
  };
  struct ChartPart final : Part<IChartRenderer> {
    using PartOf::PartOf;
    HRESULT get_FieldCount(LONG* count) override { return owner->GiveCount("Chart", count); }
    HRESULT get_Field(LONG index, BSTR* out) override {
      return owner->GiveValueField("Chart", index, out);
    }
  };
  struct ClassBreaksPart final : Part<IClassBreaksRenderer> {
    using PartOf::PartOf;
    HRESULT get_Field(BSTR* out) override {
      return owner->GiveText("ClassBreaks.get_Field", owner->field, out);
    }
    HRESULT get_NormalizationField(BSTR* out) override {
      return owner->GiveText("ClassBreaks.get_NormalizationField", owner->normalizationField, out);
    }
  };
  struct GraduatedBreaksPart final : Part<IGraduatedBreaksRenderer> {
    using PartOf::PartOf;
    HRESULT get_Field(BSTR* out) override {
      return owner->GiveText("GraduatedBreaks.get_Field", owner->field, out);
    }
    HRESULT get_NormalizationField(BSTR* out) override {
      return owner->GiveText("GraduatedBreaks.get_NormalizationField", owner->normalizationField,
                             out);
    }
  };
  struct SingleFieldPart final : Part<ISingleFieldRenderer> {
    using PartOf::PartOf;
    HRESULT get_Field(BSTR* out) override {
      return owner->GiveText("SingleField.get_Field", owner->field, out);
    }
  };
  struct BivariatePart final : Part<IBivariateRenderer> {
    using PartOf::PartOf;
    HRESULT get_FirstRenderer(IFeatureRenderer** renderer) override {
      return owner->Give("Bivariate.get_FirstRenderer", owner->firstRenderer, renderer);
    }
    HRESULT get_SecondRenderer(IFeatureRenderer** renderer) override {
      return owner->Give("Bivariate.get_SecondRenderer", owner->secondRenderer, renderer);
    }
  };

  std::shared_ptr<RendererScript> script_;
  int serial_;
  NetworkAnalysisPart networkAnalysis_{this};
  RotationPart rotation_{this};
  UniqueValuesPart uniqueValues_{this};
  ChartPart chart_{this};
  ClassBreaksPart classBreaks_{this};
  GraduatedBreaksPart graduatedBreaks_{this};
  SingleFieldPart singleField_{this};
  BivariatePart bivariate_{this};
};

inline ComPtr<RendererDouble> RendererDoubles::Make(uint32_t kinds) {
  ComPtr<RendererDouble> made;
  com::MakeObject(&made);
  made->kinds = kinds;
  if (kinds & kNetworkAnalysisKind) {
    CoCreateInstance(CLSID_SimpleSymbol, nullptr, CLSCTX_INPROC_SERVER, ISymbol::iid,
                     made->featureSymbol.PutVoid());
    CoCreateInstance(CLSID_TextSymbol, nullptr, CLSCTX_INPROC_SERVER, ITextSymbol::iid,
                     made->labelSymbol.PutVoid());
  }
  return made;
}

}  // namespace orvo::testing
