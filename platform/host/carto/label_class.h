// LabelClass: one kind of label of a layer, with its own placement.
#pragma once

#include <string>

#include "host/carto/interfaces.h"
#include "host/carto/streamed_object.h"

namespace host::carto {

class LabelClass final : public StreamedObject<LabelClass, ILabelClass> {
 public:
  static constexpr CLSID kClassId = CLSID_LabelClass;
  static constexpr char kFormMagic[4] = {'O', 'L', 'C', 'L'};
  static constexpr const char16_t* kFormName = u"label class";

  // ILabelClass
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_IsExpressionSimple(VARIANT_BOOL* simple) override;
  HRESULT put_IsExpressionSimple(VARIANT_BOOL simple) override;
  HRESULT get_Expression(BSTR* expression) override;
  HRESULT put_Expression(BSTR expression) override;
  HRESULT get_TextSymbol(ITextSymbol** symbol) override;
  HRESULT putref_TextSymbol(ITextSymbol* symbol) override;
  HRESULT get_Placement(ILabelPlacement** placement) override;

  HRESULT WriteBody(IStream* stream) const;
  HRESULT ReadBody(IStream* stream);

 private:
  std::u16string name_;
  bool simple_expression_ = true;
  std::u16string expression_;
  ComPtr<ITextSymbol> text_symbol_;
  // Made on first use; a label class always has one to give.
  ComPtr<ILabelPlacement> placement_;
};

}  // namespace host::carto
