// SchematicAttributeFormatted: a text made by filling the "%s" marks of a
// format with the texts of up to eight components, in order.
//
// Parameter text: the format with a backslash before every "#", "#", then the
// component names, each with a backslash before every "#" in it, joined by
// "#". The format is read by the attribute's own walk of its marks: it never
// reaches a printf-style formatter.
#pragma once

#include "attributes/attribute_kind.h"
#include "attributes/composite_attribute.h"

namespace orvo {

class SchematicAttributeFormatted final
    : public AttributeKind<SchematicAttributeFormatted, ISchematicAttributeFormatted,
                             CompositeAttribute>,
      public Delegating<SchematicAttributeFormatted, ISchematicAttributeFormattedImpl> {
 public:
  // At most this many components.
  static constexpr size_t kMaxComponents = 8;

  explicit SchematicAttributeFormatted(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeFormatted"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeFormatted. put_FormatString refuses a format ending in
  // a backslash (E_INVALIDARG), which would escape the "#" written after it.
  HRESULT get_FormatString(BSTR* format) override;
  HRESULT put_FormatString(BSTR format) override;
  HRESULT get_AttributeNames(VARIANT* names) override;
  HRESULT put_AttributeNames(VARIANT names) override;

  // ISchematicAttributeFormattedImpl. The attributes handed in are kept only
  // where the class resolves their names to them, so a component is always an
  // attribute of the class and never closes a cycle; others keep their names.
  HRESULT get_Attributes(IEnumSchematicAttribute** attributes) override;
  HRESULT putref_Attributes(IEnumSchematicAttribute* attributes) override;

  // The text of `format` with its "%s" marks filled from `texts` in order: a
  // mark left when the texts run out stays "%s", "%%" is one "%", every other
  // unit is copied; the texts put in are never read as marks.
  static std::u16string FillMarks(std::u16string_view format,
                                  const std::vector<std::u16string>& texts);

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;

 private:
  String format_;
};

}  // namespace orvo
