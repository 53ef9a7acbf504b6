// SchematicQueryParameter: the value object for one "?" of a class query, the
// name of the value that fills it and whether that value goes in quotes.
//
// It is not a child of anything and keeps no link to a class: the classes copy
// their parameters in and out of such objects, and clients make their own by
// class identifier.
#pragma once

#include "frame/unknown.h"
#include "framework/bstring.h"
#include "interfaces/object_classes.h"

namespace orvo {

class SchematicQueryParameter final
    : public Unknown,
      public Delegating<SchematicQueryParameter, ISchematicQueryParameter> {
 public:
  explicit SchematicQueryParameter(IUnknown* outer = nullptr) : Unknown(outer) {}

  const OLECHAR* GetClassName() override { return u"SchematicQueryParameter"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // ISchematicQueryParameter
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_QuoteValue(VARIANT_BOOL* quote) override;
  HRESULT put_QuoteValue(VARIANT_BOOL quote) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  bool quote_ = true;
  BString name_{std::u16string_view()};
};

}  // namespace orvo
