/*
 * Holds the settings of one kind of label and stores them as the body of a stream form. WriteBody
 * and ReadBody handle the same five parts in the same order; no part is tagged, so a change to one
 * method needs the same change in the other. The text symbol is whatever a caller or a stream
 * supplied, while the placement is made by get_Placement when there is none.
 */
#include "host/carto/label_class.h"

#include "host/carto/label_placement.h"
#include "host/geodatabase/arguments.h"

namespace host::carto {

namespace {
const com::ClassRegistration<LabelClass> kRegistration(CLSID_LabelClass);
}  // namespace

HRESULT LabelClass::get_Name(BSTR* name) {
  return geodatabase::GiveText(name_, name);
}

HRESULT LabelClass::put_Name(BSTR name) {
  return geodatabase::TakeText(name, &name_);
}

HRESULT LabelClass::get_IsExpressionSimple(VARIANT_BOOL* simple) {
  return geodatabase::GiveFlag(simple_expression_, simple);
}

HRESULT LabelClass::put_IsExpressionSimple(VARIANT_BOOL simple) {
  // Any nonzero value counts as true, so 1 works as well as VARIANT_TRUE, which is -1.
  simple_expression_ = simple != VARIANT_FALSE;
  return S_OK;
}

HRESULT LabelClass::get_Expression(BSTR* expression) {
  return geodatabase::GiveText(expression_, expression);
}

HRESULT LabelClass::put_Expression(BSTR expression) {
  return geodatabase::TakeText(expression, &expression_);
}

HRESULT LabelClass::get_TextSymbol(ITextSymbol** symbol) {
  return text_symbol_.CopyTo(symbol);
}

HRESULT LabelClass::putref_TextSymbol(ITextSymbol* symbol) {
  text_symbol_.Assign(symbol);
  return S_OK;
}

HRESULT LabelClass::get_Placement(ILabelPlacement** placement) {
  if (!placement) return E_POINTER;
  *placement = nullptr;
  // The new placement is kept, so later calls give the same object and WriteBody stores changes
  // made through it. If making it fails, the member stays empty and the next call tries again.
  if (!placement_) {
    ComPtr<LabelPlacement> made;
    const HRESULT hr = com::MakeObject(&made);
    if (FAILED(hr)) return hr;
    placement_ = made;
  }
  return placement_.CopyTo(placement);
}

HRESULT LabelClass::WriteBody(IStream* stream) const {
  HRESULT hr = WriteText(stream, name_);
  if (SUCCEEDED(hr)) hr = WriteFlag(stream, simple_expression_);
  if (SUCCEEDED(hr)) hr = WriteText(stream, expression_);
  if (SUCCEEDED(hr)) hr = WriteNested(stream, text_symbol_.Get());
  if (SUCCEEDED(hr)) hr = WriteNested(stream, placement_.Get());
  return hr;
}

HRESULT LabelClass::ReadBody(IStream* stream) {
  // Everything is read into locals first, so a failure at any part leaves the label class as it
  // was.
  std::u16string name, expression;
  bool simple = true;
  ComPtr<ITextSymbol> symbol;
  ComPtr<ILabelPlacement> placement;
  HRESULT hr = ReadText(stream, &name);
  if (SUCCEEDED(hr)) hr = ReadFlag(stream, &simple);
  if (SUCCEEDED(hr)) hr = ReadText(stream, &expression);
  if (SUCCEEDED(hr)) hr = ReadNested(stream, &symbol, u"text symbol");
  if (SUCCEEDED(hr)) hr = ReadNested(stream, &placement, u"label placement");
  if (FAILED(hr)) return hr;
  name_ = std::move(name);
  simple_expression_ = simple;
  expression_ = std::move(expression);
  text_symbol_ = std::move(symbol);
  placement_ = std::move(placement);
  return S_OK;
}

}  // namespace host::carto
