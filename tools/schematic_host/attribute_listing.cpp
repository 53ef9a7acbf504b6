/*
 * Prints the attributes of an element class, reached through the class's attribute container.
 * ShowAttributes walks the enumerator and builds one line for each attribute; ParametersOf turns
 * the parameter set into text, and Shown formats parameter values and attribute values alike. What
 * cannot be read becomes words within the line, so one failing attribute does not end the listing.
 */
#include "attribute_listing.h"

#include <cstdio>
#include <string>

#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/safearray.h"
#include "console.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/attributes.h"
#include "interfaces/enumerators.h"

namespace host {
namespace {

std::string Shown(const VARIANT& value) {
  // Quotes are kept for real text, so an empty string shows as "" and differs from a missing
  // value. The number 5 is converted and shows as "5".
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return "(none)";
  Variant text;
  if (FAILED(text.ChangeType(VT_BSTR, &value))) return "(no text)";
  return "\"" + Utf8(BString(text.Get().bstrVal).View()) + "\"";
}

// The attribute's parameter set, as "name=value" pairs in its own order.
std::string ParametersOf(ISchematicAttribute* attribute) {
  ComPtr<ISchematicAttributeImpl> impl =
      ComPtr<ISchematicAttribute>(attribute).As<ISchematicAttributeImpl>();
  ComPtr<IPropertySet> parameters;
  if (!impl || FAILED(impl->GetParameters(parameters.Put())) || !parameters) return "none";
  Variant names, values;
  // The element types are checked because SafeArrayGetElement writes whatever the array holds into
  // the memory it is given: a BSTR into name and a VARIANT into value below.
  if (FAILED(parameters->GetAllProperties(names.Put(), values.Put())) ||
      names.Get().vt != (VT_ARRAY | VT_BSTR) || values.Get().vt != (VT_ARRAY | VT_VARIANT)) {
    return "none";
  }
  // The start of -1 makes the loop run zero times when the bound cannot be read, just as for an
  // empty array, whose upper bound is -1 when it starts at 0.
  LONG last = -1;
  SafeArrayGetUBound(names.Get().parray, 1, &last);
  std::string text;
  for (LONG index = 0; index <= last; ++index) {
    BSTR name = nullptr;
    Variant value;
    // SafeArrayGetElement hands out a copy of the string that the caller must free; attaching it
    // to owned does so at the end of each turn.
    SafeArrayGetElement(names.Get().parray, &index, &name);
    SafeArrayGetElement(values.Get().parray, &index, value.Put());
    BString owned;
    owned.Attach(name);
    text += (index ? ", " : "") + Utf8(owned.View()) + "=" + Shown(value.Get());
  }
  return text;
}

}  // namespace

void ShowAttributes(ISchematicElementClass* elementClass) {
  ComPtr<ISchematicAttributeContainer> container =
      ComPtr<ISchematicElementClass>(elementClass).As<ISchematicAttributeContainer>();
  ComPtr<IEnumSchematicAttribute> attributes;
  if (!container || FAILED(container->get_SchematicAttributes(attributes.Put())) || !attributes) {
    Line("its attributes cannot be listed");
    return;
  }
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    BString name, kind;
    attribute->get_Name(name.Put());
    attribute->get_TypeDisplayName(kind.Put());
    Variant value;
    const HRESULT hr = attribute->GetValue(nullptr, value.Put());
    // A kind that reads its element's row has no value without one; the
    // message names the row it looked for, so only the code is shown, and
    // the error information is not left for the next failure to report.
    if (FAILED(hr)) SetErrorInfo(0, nullptr);
    char code[16];
    // The cast makes the negative code of a failure print as eight hex digits, such as 0x80004005
    // for E_FAIL.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    Line("  attribute " + Utf8(name.View()) + " (" + Utf8(kind.View()) + "): " +
         ParametersOf(attribute.Get()) + "; value " +
         (SUCCEEDED(hr) ? Shown(value.Get())
                        : std::string("none without an element (") + code + ")"));
  }
}

}  // namespace host
