/*
 * Turns a script body and a list of named parameters into one function, runs it in a script engine
 * and answers with its result. The setters and the reading of the parameter text only store the
 * pieces and set codeChanged_; nothing is compiled until ComputeValue finds that flag set or no
 * engine, and then calls MakeEngine. BuildScriptCode and ArgumentArray both walk components_ in
 * list order and skip nameless entries, so the declared parameters and the passed values match by
 * position. The name given to Run has to be the one BuildScriptCode declared, which is why a
 * rename also marks the code changed.
 */
#include "attributes/schematic_attribute_script.h"

#include <algorithm>

#include "com/safearray.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/escaped_list.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"

namespace orvo {
namespace {

constexpr std::u16string_view kPartSeparator = u"#";
constexpr std::u16string_view kLineBreak = u"\r\n";
constexpr std::u16string_view kEncodedLineBreak = u"\\n";
constexpr LONG kEngineOption = 0;

}  // namespace

SchematicAttributeScript::SchematicAttributeScript(IUnknown* outer) : AttributeKind(outer) {}

HRESULT SchematicAttributeScript::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeScript, clsid);
}

// Replaces the two-unit CR-LF pair only; a lone CR or LF passes through unchanged. Both forms are
// two units long, so encoding leaves the length as it was.
String SchematicAttributeScript::EncodeLineBreaks(std::u16string_view body) {
  return framework::ReplaceEvery(body, kLineBreak, kEncodedLineBreak);
}

String SchematicAttributeScript::DecodeLineBreaks(std::u16string_view text) {
  return framework::ReplaceEvery(text, kEncodedLineBreak, kLineBreak);
}

// ---------------------------------------------------------------------------
// The parameter text

HRESULT SchematicAttributeScript::WriteInitString(bool notify) {
  return Guarded([&] {
    RefreshComponentNames();
    const String encoded = EncodeLineBreaks(body_.View());
    // The cut is made on the encoded body before "#" is escaped, so the limit means the same here
    // as in put_ScriptBody and the stored text can be longer than the limit. A cut can fall
    // between the backslash and the "n" of an encoded line break, which leaves a lone backslash
    // for the loop below to drop.
    std::u16string_view body = encoded.View().substr(0, kMaxEncodedBody);
    // A backslash left at the end would escape the "#" after it.
    while (!body.empty() && body.back() == u'\\')
      body.remove_suffix(1);
    String text = EscapeHashSigns(body);
    text.Append(kPartSeparator);
    text.Append(JoinComponentNames(kPartSeparator, kPartSeparator).View());
    return StoreInitString(std::move(text), notify);
  });
}

HRESULT SchematicAttributeScript::ReadInitString(SHORT version) {
  // A text of a newer version is refused before any member changes, so the earlier body and engine
  // stay usable.
  if (version > get_ParametersVersion()) return E_FAIL;
  codeChanged_ = true;
  return Guarded([&] {
    body_.Clear();
    // At most two parts: the body and everything after the first separator. The name list is split
    // by itself afterwards, so its number of names is not limited here.
    const StringArray parts = SplitPieces(InitString().View(), kPartSeparator, 2);
    body_ = DecodeLineBreaks(parts[0].View());
    std::vector<NamedFlag> names;
    // A text without a separator, or with nothing after it, gives no parameters rather than one
    // with an empty name.
    if (parts.GetCount() > 1 && !parts[1].IsEmpty()) {
      for (const String& name : SplitPieces(parts[1].View(), kPartSeparator))
        names.push_back({name, 1});
    }
    bool deleted = false;
    return ResolveStoredNames(names, 0, &deleted);
  });
}

// The flag is set before the base class runs, so the function is rebuilt even if rewriting the
// text fails.
HRESULT SchematicAttributeScript::UpdateInitString() {
  codeChanged_ = true;
  return CompositeAttribute::UpdateInitString();
}

// ---------------------------------------------------------------------------
// ISchematicAttributeScript

HRESULT SchematicAttributeScript::get_ScriptBody(BSTR* body) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeScript::iid);
  return CopyText(body_, body);
}

HRESULT SchematicAttributeScript::put_ScriptBody(BSTR body) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeScript::iid);
  if (const HRESULT refused = CheckSetterText(body, ISchematicAttributeScript::iid);
      FAILED(refused)) {
    return refused;
  }
  const std::u16string_view text = TextOf(body);
  // Example: a body holding the path C:\new would come back from storage as "C:", a line break and
  // "ew".
  if (text.find(kEncodedLineBreak) != std::u16string_view::npos) {
    return ReportError(E_INVALIDARG, ISchematicAttributeScript::iid,
                       u"the body may not hold a backslash before an n");
  }
  HRESULT hr = Guarded([&] {
    // S_FALSE is only a signal out of the guarded block: it tells a body that is too long from a
    // failure such as lack of memory, and is turned into E_INVALIDARG below. body_ is still
    // untouched at that point.
    if (EncodeLineBreaks(text).View().size() > kMaxEncodedBody) return S_FALSE;
    body_ = String(text);
    return S_OK;
  });
  if (hr == S_FALSE) {
    return ReportError(E_INVALIDARG, ISchematicAttributeScript::iid,
                       u"the body is longer than 20000 units with its line breaks written");
  }
  if (FAILED(hr)) return hr;
  codeChanged_ = true;
  return WriteInitString(true);
}

HRESULT SchematicAttributeScript::get_ParameterNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeScript::iid);
  return GetComponentNames(names);
}

HRESULT SchematicAttributeScript::put_ParameterNames(VARIANT names) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeScript::iid);
  const HRESULT hr = PutComponentNames(names, 0);
  if (FAILED(hr)) return hr;
  codeChanged_ = true;
  WriteInitString(true);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The code and its runs

String SchematicAttributeScript::BuildScriptCode() const {
  String code(u"Function ");
  code.Append(Name().View());
  code.Append(u'(');
  bool first = true;
  for (const AttributeComponentEntry& entry : components_) {
    if (entry.name.IsEmpty()) continue;
    if (!std::exchange(first, false)) code.Append(u',');
    code.Append(entry.name.View());
  }
  code.Append(u")\n ");
  // A plain text search: a body that mentions the name anywhere, even inside a longer word, is
  // taken to assign the result itself and gets no assignment in front. Without either, the
  // function would return nothing.
  if (body_.Find(Name().View()) < 0) {
    code.Append(Name().View());
    code.Append(u" = ");
  }
  code.Append(body_.View());
  code.Append(u"\nEnd Function");
  return code;
}

HRESULT SchematicAttributeScript::MakeEngine() {
  // The old engine goes first, so if creating the new one or building the code fails, engine_
  // stays null and the next evaluation tries again.
  engine_.Reset();
  ComPtr<IScriptEngine> engine;
  if (FAILED(QvCreateInstance(CLSID_ScriptEngine, &engine)) || !engine) return E_FAIL;
  BString language(components::kScriptLanguage);
  BString code;
  HRESULT hr = Guarded([&] {
    code = BString(BuildScriptCode().View());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // All three calls are made before any result is looked at, and the engine is kept even when one
  // fails. The failure is returned from this evaluation; later ones go straight to Run on the kept
  // engine until the code changes.
  const HRESULT languageSet = engine->put_Language(language.Get());
  const HRESULT codeAdded = engine->AddCode(code.Get());
  const HRESULT optionSet = engine->put_Option(kEngineOption);
  engine_ = std::move(engine);
  codeChanged_ = false;
  for (const HRESULT step : {optionSet, codeAdded, languageSet}) {
    if (FAILED(step)) return step;
  }
  return S_OK;
}

HRESULT SchematicAttributeScript::ArgumentArray(IUnknown* object, SAFEARRAY** arguments) {
  // A parameter without a name is no parameter of the function, so it takes
  // no argument either: the counts must agree for the run to start.
  const auto named = static_cast<ULONG>(
      std::count_if(components_.begin(), components_.end(),
                    [](const AttributeComponentEntry& entry) { return !entry.name.IsEmpty(); }));
  *arguments = SafeArrayCreateVector(VT_VARIANT, 0, named);
  // From here on the array belongs to the caller, which destroys it on failure as well.
  if (!*arguments) return E_OUTOFMEMORY;
  VARIANT* values = nullptr;
  const HRESULT hr = SafeArrayAccessData(*arguments, reinterpret_cast<void**>(&values));
  if (FAILED(hr)) return hr;
  size_t next = 0;
  for (const AttributeComponentEntry& entry : components_) {
    // The index moves only for named entries. A parameter that fails to evaluate does not stop the
    // run, as its result is not checked.
    if (!entry.name.IsEmpty()) EvaluateComponentValue(object, &entry, &values[next++]);
  }
  SafeArrayUnaccessData(*arguments);
  return S_OK;
}

HRESULT SchematicAttributeScript::ComputeValue(IUnknown* object, VARIANT* value) {
  if (!engine_ || codeChanged_) {
    const HRESULT hr = MakeEngine();
    if (FAILED(hr)) return hr;
    if (!engine_) return E_FAIL;
  }
  SAFEARRAY* arguments = nullptr;
  HRESULT hr = ArgumentArray(object, &arguments);
  if (SUCCEEDED(hr)) {
    BString procedure;
    hr = Guarded([&] {
      procedure = BString(Name().View());
      return S_OK;
    });
    if (SUCCEEDED(hr)) hr = engine_->Run(procedure.Get(), arguments, value);
    if (FAILED(hr)) {
      // The engine's message becomes the value, with the failure.
      LONG number = 0, line = 0;
      BString source, description;
      // Whatever Run left in the value is released before the message takes its place. Detach then
      // passes ownership of the string to the caller's variant, so description does not free it
      // too.
      VariantClear(value);
      if (SUCCEEDED(engine_->GetError(&number, &line, source.Put(), description.Put())) &&
          !description.IsNull()) {
        value->vt = VT_BSTR;
        value->bstrVal = description.Detach();
      }
    }
  }
  // Reached on every path after ArgumentArray, including one where it failed with the array
  // already created.
  if (arguments) SafeArrayDestroy(arguments);
  return hr;
}

}  // namespace orvo
