// Any bytes as the stored parameters of a composite attribute: the first byte
// chooses the kind (formatted, query, function, script), the second is the
// version (a signed byte), the rest the parameter text as 16-bit units
// (little-endian). The attribute reads the text and writes its own; a second
// attribute of the kind reads that and must hold the same, unless the first
// holds one of the few things the text cannot carry (checked below).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "attributes/attribute_kinds.h"
#include "classes/attribute_factory.h"
#include "classes/property_keys.h"
#include "frame/safe_array.h"
#include "framework/bstring.h"
#include "fuzz/support/fresh_dataset.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"

namespace {

using orvo::AttributeFactory;
using orvo::AttributeKindIndex;

constexpr CLSID kKinds[] = {CLSID_SchematicAttributeFormatted, CLSID_SchematicAttributeQuery,
                            CLSID_SchematicAttributeFunction, CLSID_SchematicAttributeScript};

void Require(bool holds) {
  if (!holds) std::abort();
}

bool EndsWith(const std::u16string& text, char16_t unit) {
  return !text.empty() && text.back() == unit;
}

std::u16string Text(BSTR text) {
  return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

template <class I>
std::u16string TextOf(I* kind, HRESULT (I::*getter)(BSTR*)) {
  BString text;
  (kind->*getter)(text.Put());
  return Text(text.Get());
}

std::vector<std::u16string> NamesOf(const VARIANT& names) {
  std::vector<std::u16string> texts;
  if (names.vt != (VT_ARRAY | VT_BSTR)) return texts;
  const orvo::SafeArray items(names, VT_BSTR);
  for (LONG i = 0; i < items.Count(); ++i)
    texts.push_back(Text(items.Elements<BSTR>()[i]));
  return texts;
}

template <class I>
std::vector<std::u16string> ListOf(I* kind, HRESULT (I::*getter)(VARIANT*)) {
  Variant names;
  (kind->*getter)(names.Put());
  return NamesOf(names.Get());
}

// A name of a list ending in a backslash escapes the separator after it.
bool ListCarries(const std::vector<std::u16string>& names) {
  if (names.size() == 1 && names[0].empty()) return false;  // written as no list at all
  for (size_t i = 0; i + 1 < names.size(); ++i)
    if (EndsWith(names[i], u'\\')) return false;
  return true;
}

// What an attribute holds, as one list of texts, and whether its text can
// carry it whole.
struct Members {
  std::vector<std::u16string> texts;
  bool carried = true;
};

Members FormattedMembers(IUnknown* attribute) {
  ComPtr<ISchematicAttributeFormatted> kind;
  QueryInterfaceAs(attribute, &kind);
  Members members;
  const std::u16string format = TextOf(kind.Get(), &ISchematicAttributeFormatted::get_FormatString);
  const std::vector<std::u16string> names =
      ListOf(kind.Get(), &ISchematicAttributeFormatted::get_AttributeNames);
  members.texts = {format};
  members.texts.insert(members.texts.end(), names.begin(), names.end());
  members.carried = !EndsWith(format, u'\\') && ListCarries(names);
  return members;
}

Members ScriptMembers(IUnknown* attribute) {
  ComPtr<ISchematicAttributeScript> kind;
  QueryInterfaceAs(attribute, &kind);
  Members members;
  const std::u16string body = TextOf(kind.Get(), &ISchematicAttributeScript::get_ScriptBody);
  const std::vector<std::u16string> names =
      ListOf(kind.Get(), &ISchematicAttributeScript::get_ParameterNames);
  members.texts = {body};
  members.texts.insert(members.texts.end(), names.begin(), names.end());
  // Each line break takes one unit more in the text.
  size_t encoded = body.size();
  for (size_t at = body.find(u"\r\n"); at != std::u16string::npos; at = body.find(u"\r\n", at + 2))
    ++encoded;
  members.carried = encoded <= 20000 && !EndsWith(body, u'\\') &&
                    body.find(u"\\n") == std::u16string::npos && ListCarries(names);
  return members;
}

Members FunctionMembers(IUnknown* attribute) {
  ComPtr<ISchematicAttributeFunction> kind;
  QueryInterfaceAs(attribute, &kind);
  Members members;
  const std::u16string component =
      TextOf(kind.Get(), &ISchematicAttributeFunction::get_ComponentName);
  const std::u16string function =
      TextOf(kind.Get(), &ISchematicAttributeFunction::get_FunctionName);
  const std::vector<std::u16string> names =
      ListOf(kind.Get(), &ISchematicAttributeFunction::get_ArgumentNames);
  members.texts = {component, function};
  members.texts.insert(members.texts.end(), names.begin(), names.end());
  // A component name ending in ":" runs into the "::" after it.
  members.carried = !EndsWith(component, u'\\') && !EndsWith(component, u':') &&
                    !EndsWith(function, u'\\') && ListCarries(names);
  return members;
}

Members QueryMembers(IUnknown* attribute) {
  ComPtr<ISchematicAttributeQuery> kind;
  QueryInterfaceAs(attribute, &kind);
  Members members;
  VARIANT_BOOL associated = VARIANT_FALSE;
  kind->get_UseAssociatedFeatureDataSource(&associated);
  ComPtr<ISchematicDataSource> dataSource;
  kind->get_DataSource(dataSource.Put());
  BString dataSourceName;
  if (dataSource) dataSource->get_Name(dataSourceName.Put());
  const std::u16string query = TextOf(kind.Get(), &ISchematicAttributeQuery::get_QueryText);
  members.texts = {associated == VARIANT_TRUE ? u"associated" : u"named",
                   Text(dataSourceName.Get()), query,
                   TextOf(kind.Get(), &ISchematicAttributeQuery::get_ResultFieldName)};
  members.carried = !EndsWith(query, u'\\');
  ComPtr<IEnumSchematicQueryParameter> parameters;
  kind->get_QueryParameters(parameters.Put());
  std::vector<std::u16string> names;
  ComPtr<ISchematicQueryParameter> parameter;
  while (parameters && parameters->Next(parameter.Put()) == S_OK) {
    BString name;
    VARIANT_BOOL quoted = VARIANT_FALSE;
    parameter->get_Name(name.Put());
    parameter->get_QuoteValue(&quoted);
    names.push_back(Text(name.Get()) + (quoted == VARIANT_TRUE ? u"'" : u""));
    // A name ending in a backslash escapes what follows it; a single quoted
    // parameter without a name writes no text at all.
    if (EndsWith(Text(name.Get()), u'\\')) members.carried = false;
  }
  if (names.size() == 1 && names[0] == u"'") members.carried = false;
  members.texts.insert(members.texts.end(), names.begin(), names.end());
  return members;
}

using MembersOf = Members (*)(IUnknown*);
constexpr MembersOf kMembers[] = {FormattedMembers, QueryMembers, FunctionMembers, ScriptMembers};

// The kinds of the library for the composites, doubles for the others.
AttributeFactory CompositeKinds() {
  AttributeFactory kinds = orvo::CurrentAttributeFactory();
  for (const CLSID& kind : kKinds) {
    const auto index = static_cast<size_t>(AttributeKindIndex(kind));
    kinds.constructors[index] = orvo::LibraryAttributeFactory().constructors[index];
  }
  return kinds;
}

HRESULT ReadParameters(ISchematicAttributeImpl* attribute, const std::u16string& text,
                       SHORT version) {
  ComPtr<IPropertySet> parameters;
  if (FAILED(attribute->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  orvo::SetKey(parameters.Get(), u"ParametersInitString", Variant(text).Get());
  orvo::SetKey(parameters.Get(), u"ParametersVersion", Variant(version).Get());
  return attribute->SetParameters(parameters.Get());
}

std::u16string WrittenText(ISchematicAttributeImpl* attribute) {
  ComPtr<ISchematicObjectModelUpdate> update;
  QueryInterfaceAs(attribute, &update);
  if (update) update->UpdateInitString();
  ComPtr<IPropertySet> parameters;
  attribute->GetParameters(parameters.Put());
  const Variant text = orvo::GetKey(parameters.Get(), u"ParametersInitString");
  return text.Type() == VT_BSTR ? Text(text.Get().bstrVal) : std::u16string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  orvo::fuzz::PrepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t kind = data[0] % std::size(kKinds);
  const auto version = static_cast<SHORT>(static_cast<int8_t>(data[1]));
  std::u16string text;
  // A zero unit ends a name handed out through a query parameter, so the
  // members could not be compared: it stands for another unit here.
  for (size_t at = 2; at + 1 < size; at += 2) {
    const auto unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
    text.push_back(unit == 0 ? u'\uFFFD' : unit);
  }

  orvo::fuzz::FreshDataset fresh;
  const AttributeFactory kinds = CompositeKinds();
  const orvo::testing::ScopedAttributeFactory scope(kinds);
  ComPtr<ISchematicElementClass> stations = fresh.ElementClass(u"Stations");
  ComPtr<ISchematicObjectClass> objectClass;
  if (!fresh.Ready() || !stations || FAILED(QueryInterfaceAs(stations.Get(), &objectClass))) {
    return 0;
  }
  ComPtr<IUID> uid;
  QvCreateInstance(CLSID_UID, &uid);
  ComPtr<IUIDGuid> identifier;
  QueryInterfaceAs(uid.Get(), &identifier);
  identifier->SetGuid(&kKinds[kind]);
  ComPtr<ISchematicAttribute> first, second;
  Require(SUCCEEDED(
      objectClass->CreateSchematicAttribute(BString(u"Read").Get(), uid.Get(), first.Put())));
  Require(SUCCEEDED(
      objectClass->CreateSchematicAttribute(BString(u"Again").Get(), uid.Get(), second.Put())));
  ComPtr<ISchematicAttributeImpl> read, again;
  QueryInterfaceAs(first.Get(), &read);
  QueryInterfaceAs(second.Get(), &again);

  ReadParameters(read.Get(), text, version);
  const Members members = kMembers[kind](read.Get());
  const std::u16string written = WrittenText(read.Get());
  Require(SUCCEEDED(ReadParameters(again.Get(), written, 1)));
  if (members.carried) Require(kMembers[kind](again.Get()).texts == members.texts);
  // Whatever it holds, a text it wrote is written again as it stands.
  Require(WrittenText(again.Get()) == written || !members.carried);
  return 0;
}
