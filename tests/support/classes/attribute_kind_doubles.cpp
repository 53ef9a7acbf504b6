/*
 * Replaces nine of the schematic attribute kinds with recording doubles and leaves the others to
 * the ordinary test factory. The factory built here swaps the constructors and wraps init, so that
 * creations of both sorts are journaled. A double holds its properties in plain members. A typical
 * setter refuses when the attribute is deleted, passes through Told, which journals the call and
 * may answer a set failure, then stores the value and rebuilds the init string from the members.
 * Journal and failures live in the script that is current when a double is constructed, so an
 * AttributeKindDoubles scope has to be open before attributes are created.
 */
#include "support/classes/attribute_kind_doubles.h"

#include "classes/legacy_names.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/string_array.h"
#include "helpers/conversions.h"
#include "host/geodatabase/field_interfaces.h"
#include "interfaces/dataset.h"
#include "support/classes/test_object_class.h"
#include "support/components/argument_text.h"

namespace orvo::testing {
namespace {

// The kinds the doubles stand for, with their default modes and journal names.
struct DoubledKind {
  const CLSID* clsid;
  LONG storageMode;
  LONG evaluationMode;
  const char* name;
};
// The two numbers are the storage mode, then the evaluation mode, which the double's constructor
// hands to SchematicAttribute. A kind without a row is not doubled. A new row also needs its own
// branch in InternalQueryInterface and in WriteInitString, where a kind without a branch is
// written as a query.
constexpr DoubledKind kDoubledKinds[] = {
    {&CLSID_SchematicAttributeConstant, 0, 0, "constant"},
    {&CLSID_SchematicAttributeField, 1, 1, "field"},
    {&CLSID_SchematicAttributeProperty, 1, 1, "property"},
    {&CLSID_SchematicAttributeAssociatedField, 1, 1, "associatedField"},
    {&CLSID_SchematicAttributeQuery, 1, 1, "query"},
    {&CLSID_SchematicAttributeStatic, 1, 1, "static"},
    {&CLSID_SchematicAttributeDynamic, 0, 2, "dynamic"},
    {&CLSID_SchematicAttributeFormatted, 1, 1, "formatted"},
    {&CLSID_SchematicAttributeFunction, 1, 1, "function"},
};

// The index is a position in kAttributeKinds, not in the table above. It is cast without a check,
// so callers must rule out a negative index first. Null means that the kind has no double, a case
// MakeKind, IsDoubled and KindName rely on.
const DoubledKind* DoubledKindOf(int kindIndex) {
  const CLSID& kind = kAttributeKinds[static_cast<size_t>(kindIndex)];
  for (const DoubledKind& doubled : kDoubledKinds) {
    // Identifiers are compared by value, not by address.
    if (*doubled.clsid == kind) return &doubled;
  }
  return nullptr;
}

const CLSID& KindOf(int kindIndex) {
  return kAttributeKinds[static_cast<size_t>(kindIndex)];
}

// The prefix keeps values of different types apart in the journal and in the constant's init
// string: a VT_I2 and a VT_I4 holding the same number start with "I2 " and "I4 ". Types not listed
// give the bare text.
std::string TypedText(const VARIANT& value) {
  const std::string text = components_test::ArgumentText(value);
  switch (value.vt) {
    case VT_I2:
      return "I2 " + text;
    case VT_I4:
      return "I4 " + text;
    case VT_R8:
      return "R8 " + text;
    case VT_BSTR:
      return "BSTR " + text;
    case VT_BOOL:
      return "BOOL " + text;
    default:
      return text;
  }
}

std::string NameOf(IField* field) {
  if (!field) return "null";
  BString name;
  field->get_Name(name.Put());
  return com::Utf16ToUtf8(name.View());
}

// A null source gives "null" and one whose get_Name fails gives "?", so putref_DataSource can
// journal its argument in either case.
std::string NameOf(ISchematicDataSource* dataSource) {
  if (!dataSource) return "null";
  BString name;
  if (FAILED(dataSource->get_Name(name.Put()))) return "?";
  return com::Utf16ToUtf8(name.View());
}

std::string Utf8(BSTR text) {
  return com::Utf16ToUtf8(com::View(text));
}

HRESULT GiveText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // A null BSTR stands for the empty string, so a null result counts as lack of memory only when
  // there was text to copy.
  return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

HRESULT GiveTexts(const std::vector<std::u16string>& texts, VARIANT* out) {
  if (!out) return E_POINTER;
  // The variant is treated as uninitialised output: whatever it held before is overwritten, not
  // released.
  VariantInit(out);
  StringArray array;
  for (const std::u16string& text : texts)
    array.Append(String(text));
  return StringArrayToVariant(array, out);
}

std::vector<std::u16string> TextsOf(const VARIANT& value) {
  StringArray array;
  VariantToStringArray(value, &array);
  std::vector<std::u16string> texts;
  for (const String& text : array)
    texts.emplace_back(text.View());
  return texts;
}

// Makes the list form used in init strings: TYPE and STATUS give "TYPE,STATUS", and an empty list
// gives an empty string. A comma is added only once there is text before it.
std::u16string Joined(const std::vector<std::u16string>& texts) {
  std::u16string joined;
  for (const std::u16string& text : texts)
    joined.append(joined.empty() ? u"" : u",").append(text);
  return joined;
}

// The index is a template argument because the factory's table holds plain function pointers,
// which cannot carry one. A kind without a double goes to the constructor at the same index in
// TestAttributeKinds, which this file does not alter, so the call does not come back here.
template <int Kind>
SchematicAttribute* MakeKind() {
  if (DoubledKindOf(Kind)) return new AttributeKindDouble(Kind);
  return TestAttributeKinds().constructors[Kind]();
}

// Expands to one MakeKind instance per index in rising order, so that entry i creates
// kAttributeKinds[i].
template <size_t... Kinds>
constexpr std::array<AttributeFactory::Constructor, kAttributeKindCount> Constructors(
    std::index_sequence<Kinds...>) {
  return {&MakeKind<static_cast<int>(Kinds)>...};
}

// Every creation is written into the journal, and may be told to fail.
HRESULT InitRecorded(SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) {
  // The script is dereferenced at once, so a creation through this factory needs a current scope.
  AttributeKindScript& script = *AttributeKindDoubles::Current();
  CLSID clsid{};
  attribute->GetClassID(&clsid);
  // The kind is read back from the class identifier, since the attribute may be a double or an
  // ordinary one.
  const int kindIndex = AttributeKindIndex(clsid);
  const std::string operation = "Init";
  // The name comes from the argument because the attribute has not been initialised yet. A field
  // attribute called Length is written as "Length.Init(field)".
  script.journal.push_back(Utf8(name) + "." + operation + "(" +
                           AttributeKindDouble::KindName(kindIndex) + ")");
  // The key with the name is tried first, so a failure set for "Length.Init" wins over one set for
  // "Init". Either one returns before the ordinary init runs, leaving the attribute uninitialised.
  for (const std::string& key : {Utf8(name) + "." + operation, operation}) {
    const auto failure = script.failures.find(key);
    if (failure != script.failures.end()) return failure->second;
  }
  return TestAttributeKinds().init(attribute, owner, name);
}

// Works on a copy of the test factory, so members other than the constructors and init keep their
// values and TestAttributeKinds itself stays as it was.
AttributeFactory DoubledKinds() {
  AttributeFactory factory = TestAttributeKinds();
  factory.constructors = Constructors(std::make_index_sequence<kAttributeKindCount>());
  factory.init = InitRecorded;
  return factory;
}

}  // namespace

// ---------------------------------------------------------------------------

AttributeKindDoubles::AttributeKindDoubles() : factory_(Factory()) {}

// Built on the first call and shared by all later ones. Sharing works because the factory holds no
// script: MakeKind and InitRecorded look up the current one when they run.
const AttributeFactory& AttributeKindDoubles::Factory() {
  static const AttributeFactory factory = DoubledKinds();
  return factory;
}

// ---------------------------------------------------------------------------

AttributeKindDouble::AttributeKindDouble(int kindIndex)
    : SchematicAttribute(DoubledKindOf(kindIndex)->storageMode,
                         DoubledKindOf(kindIndex)->evaluationMode),
      kindIndex_(kindIndex),
      script_(AttributeKindDoubles::Current()) {}

bool AttributeKindDouble::IsDoubled(const CLSID& kind) {
  const int index = AttributeKindIndex(kind);
  // The index test must stand first, because DoubledKindOf would use a negative index as a huge
  // array position.
  return index >= 0 && DoubledKindOf(index);
}

// Gives the journal's word for a kind: "unknown" for a negative index, the table's name for a
// doubled kind, and the bare number for others, such as "kind 12" for index 12.
std::string AttributeKindDouble::KindName(int kindIndex) {
  if (kindIndex < 0) return "unknown";
  if (const DoubledKind* doubled = DoubledKindOf(kindIndex)) return doubled->name;
  return "kind " + std::to_string(kindIndex);
}

// Answers the identifier of the kind it stands for, not one of its own. InitRecorded depends on
// this to name the kind in the journal.
HRESULT AttributeKindDouble::GetClassID(CLSID* clsid) {
  return CopyClassId(KindOf(kindIndex_), clsid);
}

// The class implements the interfaces of all the doubled kinds, so the query is narrowed here to
// those of its own kind. Without the branches a constant would also answer as a query or a
// function.
HRESULT AttributeKindDouble::InternalQueryInterface(REFIID riid, void** out) {
  // The kind's interface is also the answer for ISchematicAttribute.
  const CLSID& kind = KindOf(kindIndex_);
  bool found = false;
  if (kind == CLSID_SchematicAttributeConstant) {
    found = FindInterface<ISchematicAttributeConstant>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeField) {
    found = FindInterface<ISchematicAttributeField>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeProperty) {
    found = FindInterface<ISchematicAttributeProperty>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeAssociatedField) {
    found =
        FindInterface<ISchematicAttributeAssociatedField, ISchematicAttributeAssociatedFieldImpl>(
            this, riid, out);
  } else if (kind == CLSID_SchematicAttributeQuery) {
    found = FindInterface<ISchematicAttributeQuery, ISchematicObjectModelUpdate>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeStatic) {
    // A static attribute answers the property interface too, which is why WriteInitString writes
    // the two property entries for both kinds.
    found = FindInterface<ISchematicAttributeStatic, ISchematicAttributeStaticImpl,
                          ISchematicAttributeProperty>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeDynamic) {
    found = FindInterface<ISchematicAttributeDynamic>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeFormatted) {
    found = FindInterface<ISchematicAttributeFormatted>(this, riid, out);
  } else if (kind == CLSID_SchematicAttributeFunction) {
    found = FindInterface<ISchematicAttributeFunction>(this, riid, out);
  }
  // The base is asked only about identifiers that the kind's own list did not match.
  return found ? S_OK : SchematicAttribute::InternalQueryInterface(riid, out);
}

std::string AttributeKindDouble::NameText() {
  BString name;
  // The qualified call goes straight to the base's version, without virtual dispatch.
  SchematicAttribute::get_Name(name.Put());
  return com::Utf16ToUtf8(name.View());
}

// The call is journaled before the failures are searched, so a call told to fail still appears.
// Failure keys leave out the argument: "Length.put_FieldName(SIZE)" is looked up as
// "Length.put_FieldName", then as "put_FieldName".
HRESULT AttributeKindDouble::Told(const char* operation, const std::string& argument) {
  const std::string name = NameText();
  script_->journal.push_back(name + "." + operation + "(" + argument + ")");
  for (const std::string& key : {name + "." + operation, std::string(operation)}) {
    const auto failure = script_->failures.find(key);
    if (failure != script_->failures.end()) return failure->second;
  }
  return S_OK;
}

// Rebuilds the whole init string from the members as key=value pairs joined by semicolons. A
// static attribute with PROPS, Width and no field name gives
// "PropertySetFieldName=PROPS;PropertyName=Width;FieldName=". Values are not escaped.
HRESULT AttributeKindDouble::WriteInitString(bool notify) {
  std::u16string text;
  const auto add = [&text](std::u16string_view key, std::u16string_view value) {
    if (!text.empty()) text += u';';
    text.append(key).append(u"=").append(value);
  };
  const CLSID& kind = KindOf(kindIndex_);
  if (kind == CLSID_SchematicAttributeConstant) {
    add(u"ConstantValue", com::Utf8ToUtf16(TypedText(constant_.Get())));
  } else if (kind == CLSID_SchematicAttributeField) {
    add(u"FieldNames", Joined(fieldNames_));
  } else if (kind == CLSID_SchematicAttributeProperty || kind == CLSID_SchematicAttributeStatic) {
    add(u"PropertySetFieldName", propertySetFieldName_);
    add(u"PropertyName", propertyName_);
    if (kind == CLSID_SchematicAttributeStatic) add(u"FieldName", fieldName_);
  } else if (kind == CLSID_SchematicAttributeAssociatedField ||
             kind == CLSID_SchematicAttributeDynamic) {
    add(u"FieldName", fieldName_);
  } else if (kind == CLSID_SchematicAttributeFormatted) {
    add(u"FormatString", formatString_);
    add(u"AttributeNames", Joined(attributeNames_));
  } else if (kind == CLSID_SchematicAttributeFunction) {
    add(u"ComponentName", componentName_);
    add(u"FunctionName", functionName_);
    add(u"ArgumentNames", Joined(argumentNames_));
  } else {
    // Of the doubled kinds only the query is left here.
    add(u"QueryText", queryText_);
  }
  // Compared before SetInitString replaces the old text; afterwards the two would always be equal
  // and the schema would not be marked.
  const bool changed = InitString().View() != text;
  SetInitString(String(text));
  return notify && changed ? MarkSchemaModified() : S_OK;
}

// Parses nothing: the members keep their values whatever the string says. Only a version above
// get_ParametersVersion is refused.
HRESULT AttributeKindDouble::ReadInitString(SHORT version) {
  return version > get_ParametersVersion() ? E_FAIL : S_OK;
}

HRESULT AttributeKindDouble::Delete() {
  // Checked before Told, so deleting a second time is reported but not journaled.
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("Delete", "");
  if (FAILED(hr)) return hr;
  // A name in keptOnDelete makes the call answer success while the attribute stays undeleted,
  // which lets a test play that case.
  if (script_->keptOnDelete.count(NameText())) return S_OK;
  return SchematicAttribute::Delete();
}

HRESULT AttributeKindDouble::put_InitString(BSTR text) {
  if (IsDeleted()) return ReportDeleted();
  String translated;
  HRESULT hr = TranslateLegacyPredefinedNames(com::View(text), &translated);
  // The translated text serves the journal only; the base receives the text as the caller gave it.
  // If the translation fails, nothing is journaled and the base is not called.
  if (SUCCEEDED(hr)) hr = Told("put_InitString", com::Utf16ToUtf8(translated.View()));
  return FAILED(hr) ? hr : SchematicAttribute::put_InitString(text);
}

// There is no deleted check at this level, so the call is journaled even on a deleted attribute
// before the base decides.
HRESULT AttributeKindDouble::put_StorageMode(LONG mode) {
  const HRESULT hr = Told("put_StorageMode", std::to_string(mode));
  return FAILED(hr) ? hr : SchematicAttribute::put_StorageMode(mode);
}

HRESULT AttributeKindDouble::put_EvaluationMode(LONG mode) {
  const HRESULT hr = Told("put_EvaluationMode", std::to_string(mode));
  return FAILED(hr) ? hr : SchematicAttribute::put_EvaluationMode(mode);
}

// ISchematicAttributeConstant

HRESULT AttributeKindDouble::get_ConstantValue(VARIANT* value) {
  if (!value) return E_POINTER;
  // Initialised ahead of the deleted check, so the caller gets an empty variant along with that
  // error. Reading the value is not journaled.
  VariantInit(value);
  if (IsDeleted()) return ReportDeleted();
  return VariantCopy(value, &constant_.Get());
}

HRESULT AttributeKindDouble::put_ConstantValue(VARIANT value) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_ConstantValue", TypedText(value));
  // Returning here keeps a failed call free of effects: the member, the init string and the schema
  // mark stay as they were. The other setters follow the same order.
  if (FAILED(hr)) return hr;
  constant_ = Variant(value);
  return WriteInitString(true);
}

// ISchematicAttributeField

HRESULT AttributeKindDouble::get_FieldNames(VARIANT* names) {
  if (!names) return E_POINTER;
  VariantInit(names);
  if (IsDeleted()) return ReportDeleted();
  return GiveTexts(fieldNames_, names);
}

HRESULT AttributeKindDouble::put_FieldNames(VARIANT names) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_FieldNames", components_test::ArgumentText(names));
  if (FAILED(hr)) return hr;
  // The names are stored as separate texts and joined with commas only when the init string is
  // written.
  fieldNames_ = TextsOf(names);
  return WriteInitString(true);
}

// ISchematicAttributeProperty

HRESULT AttributeKindDouble::get_PropertySetFieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(propertySetFieldName_, name);
}

HRESULT AttributeKindDouble::put_PropertySetFieldName(BSTR name) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_PropertySetFieldName", Utf8(name));
  if (FAILED(hr)) return hr;
  propertySetFieldName_.assign(com::View(name));
  return WriteInitString(true);
}

HRESULT AttributeKindDouble::get_PropertyName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(propertyName_, name);
}

HRESULT AttributeKindDouble::put_PropertyName(BSTR name) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_PropertyName", Utf8(name));
  if (FAILED(hr)) return hr;
  propertyName_.assign(com::View(name));
  return WriteInitString(true);
}

// ISchematicAttributeAssociatedField and its Impl

HRESULT AttributeKindDouble::get_FieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(fieldName_, name);
}

// Changes the name alone; field_ keeps the object last given to putref_Field.
HRESULT AttributeKindDouble::put_FieldName(BSTR name) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_FieldName", Utf8(name));
  if (FAILED(hr)) return hr;
  fieldName_.assign(com::View(name));
  return WriteInitString(true);
}

// ISchematicAttributeStatic, ISchematicAttributeDynamic and the static Impl

HRESULT AttributeKindDouble::get_UseDomainDescription(VARIANT_BOOL* use) {
  if (IsDeleted()) return ReportDeleted();
  if (!use) return E_POINTER;
  *use = useDomainDescription_;
  return S_OK;
}

HRESULT AttributeKindDouble::put_UseDomainDescription(VARIANT_BOOL use) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_UseDomainDescription", use ? "true" : "false");
  if (FAILED(hr)) return hr;
  useDomainDescription_ = use;
  return WriteInitString(true);
}

HRESULT AttributeKindDouble::put_PieceCount(LONG count) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_PieceCount", std::to_string(count));
  // Kept in the member only. Piece count and piece index have no entry in the init string, so
  // neither setter rebuilds it.
  if (SUCCEEDED(hr)) pieceCount_ = count;
  return hr;
}

HRESULT AttributeKindDouble::put_PieceIndex(LONG index) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_PieceIndex", std::to_string(index));
  if (SUCCEEDED(hr)) pieceIndex_ = index;
  return hr;
}

// ISchematicAttributeFormatted

HRESULT AttributeKindDouble::get_FormatString(BSTR* format) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(formatString_, format);
}

HRESULT AttributeKindDouble::put_FormatString(BSTR format) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_FormatString", Utf8(format));
  if (FAILED(hr)) return hr;
  formatString_.assign(com::View(format));
  return WriteInitString(true);
}

HRESULT AttributeKindDouble::get_AttributeNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted();
  return GiveTexts(attributeNames_, names);
}

HRESULT AttributeKindDouble::put_AttributeNames(VARIANT names) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_AttributeNames", components_test::ArgumentText(names));
  if (FAILED(hr)) return hr;
  // Replaces the whole list; names from an earlier call are not kept.
  attributeNames_ = TextsOf(names);
  return WriteInitString(true);
}

// ISchematicAttributeFunction

HRESULT AttributeKindDouble::get_ComponentName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(componentName_, name);
}

HRESULT AttributeKindDouble::put_ComponentName(BSTR name) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_ComponentName", Utf8(name));
  if (FAILED(hr)) return hr;
  componentName_.assign(com::View(name));
  return WriteInitString(true);
}

HRESULT AttributeKindDouble::get_FunctionName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(functionName_, name);
}

HRESULT AttributeKindDouble::put_FunctionName(BSTR name) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_FunctionName", Utf8(name));
  if (FAILED(hr)) return hr;
  functionName_.assign(com::View(name));
  return WriteInitString(true);
}

HRESULT AttributeKindDouble::get_ArgumentNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted();
  return GiveTexts(argumentNames_, names);
}

HRESULT AttributeKindDouble::put_ArgumentNames(VARIANT names) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_ArgumentNames", components_test::ArgumentText(names));
  if (FAILED(hr)) return hr;
  argumentNames_ = TextsOf(names);
  return WriteInitString(true);
}

HRESULT AttributeKindDouble::get_Field(IField** field) {
  if (!field) return E_POINTER;
  *field = nullptr;
  if (IsDeleted()) return ReportDeleted();
  return field_.CopyTo(field);
}

// Takes the object and derives the field name from it, since the init string can hold only the
// name. Null is accepted: it is journaled as "null" and leaves the name empty.
HRESULT AttributeKindDouble::putref_Field(IField* field) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("putref_Field", NameOf(field));
  if (FAILED(hr)) return hr;
  field_.Assign(field);
  // Cleared first so that a null field does not leave the previous field's name behind.
  fieldName_.clear();
  if (field) {
    BString name;
    field->get_Name(name.Put());
    fieldName_.assign(name.View());
  }
  return WriteInitString(true);
}

// ISchematicAttributeQuery

HRESULT AttributeKindDouble::get_QueryText(BSTR* text) {
  if (IsDeleted()) return ReportDeleted();
  return GiveText(queryText_, text);
}

HRESULT AttributeKindDouble::put_QueryText(BSTR text) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("put_QueryText", Utf8(text));
  if (FAILED(hr)) return hr;
  queryText_.assign(com::View(text));
  return WriteInitString(true);
}

// Unlike the other getters here, this one goes through Told, so reads of the data source show in
// the journal and can be made to fail.
HRESULT AttributeKindDouble::get_DataSource(ISchematicDataSource** dataSource) {
  if (!dataSource) return E_POINTER;
  *dataSource = nullptr;
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("get_DataSource", "");
  if (FAILED(hr)) return hr;
  *dataSource = dataSource_;
  // The reference added here belongs to the caller. Having no data source is not an error: the
  // answer is S_OK with null.
  if (dataSource_) dataSource_->AddRef();
  return S_OK;
}

HRESULT AttributeKindDouble::putref_DataSource(ISchematicDataSource* dataSource) {
  if (IsDeleted()) return ReportDeleted();
  const HRESULT hr = Told("putref_DataSource", NameOf(dataSource));
  if (FAILED(hr)) return hr;
  dataSource_ = dataSource;
  // The query's init string is made of QueryText alone, so the data source adds nothing to the
  // text written here.
  return WriteInitString(true);
}

// Rewrites the string from the members, so text set through put_InitString is replaced. The call
// itself is not journaled.
HRESULT AttributeKindDouble::UpdateInitString() {
  if (IsDeleted()) return ReportDeleted();
  return WriteInitString(true);
}

// Succeeds without doing anything on a live attribute: as in ReadInitString, the members are not
// filled from the text.
HRESULT AttributeKindDouble::ReloadInitString() {
  if (IsDeleted()) return ReportDeleted();
  return S_OK;
}

}  // namespace orvo::testing
