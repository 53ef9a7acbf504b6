// SchematicAttributeScript: the value of a script function named like the
// attribute, run by a script engine (components/script_engine.h) with the
// values of the parameters (the components) as its arguments.
//
// The attribute builds the function around its body, hands it to a new
// engine, and calls it at each evaluation. Any change of what the code is
// made of (the body, the parameters, the attribute's name, a reading of the
// parameter text, a component renamed) marks the code changed, and the next
// evaluation builds it again with a new engine.
//
// Parameter text: the body with every CR-LF written as a backslash and "n",
// cut to its first 20000 units (and backslashes left at the end of the cut
// dropped), with a backslash before every "#"; then "#" and the parameter
// names, each with a backslash before every "#" in it, joined by "#". A body
// from storage that held a backslash before an "n" reads it as a line break.
#pragma once

#include "attributes/attribute_kind.h"
#include "attributes/composite_attribute.h"
#include "components/script_engine.h"

namespace orvo {

class SchematicAttributeScript final
    : public AttributeKind<SchematicAttributeScript, ISchematicAttributeScript,
                             CompositeAttribute> {
 public:
  // The longest body the parameter text keeps, in units after line-break encoding.
  static constexpr size_t kMaxEncodedBody = 20000;

  explicit SchematicAttributeScript(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeScript"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeScript. put_ScriptBody refuses (E_INVALIDARG) a body
  // ending in a backslash, one with a backslash directly before an "n" (which
  // would read back as a line break) and one longer than the text keeps.
  HRESULT get_ScriptBody(BSTR* body) override;
  HRESULT put_ScriptBody(BSTR body) override;
  HRESULT get_ParameterNames(VARIANT* names) override;
  HRESULT put_ParameterNames(VARIANT names) override;

  // ISchematicObjectModelUpdate: a component's new name changes the code.
  HRESULT UpdateInitString() override;

  // The function text: "Function NAME(P1,...)", a line feed and a blank,
  // "NAME = " unless the body holds the name, the body, a line feed and
  // "End Function". Parameters without a name are left out.
  String BuildScriptCode() const;
  // CR-LF to backslash-"n" and back.
  static String EncodeLineBreaks(std::u16string_view body);
  static String DecodeLineBreaks(std::u16string_view text);

 protected:
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;
  void OnRenamed() override { codeChanged_ = true; }

 private:
  // A new engine with the code; the first failure of option, code, language.
  HRESULT MakeEngine();
  // The run's arguments: the named parameters' values in list order.
  HRESULT ArgumentArray(IUnknown* object, SAFEARRAY** arguments);

  String body_;
  ComPtr<IScriptEngine> engine_;
  bool codeChanged_ = true;
};

}  // namespace orvo
