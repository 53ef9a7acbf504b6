/*
 * Makes elements that enter themselves in a net's table by element type, and supplies the
 * factories that put them and journalled undo records in place while a scope object lives. The
 * factory tables hold plain functions with no state of their own, so the record makers find their
 * journal through one static slot. ScopedRecordingUndoRecords fills that slot when constructed and
 * empties it when destroyed.
 */
#include "support/diagram/kind_element.h"

#include "classes/schematic_element_class.h"
#include "com/text.h"

namespace orvo::testing {
namespace {

// The element is handed over uninitialised with its construction reference; it joins a net only
// once Initialize is called.
HRESULT NewKindElement(LONG elementType, MireloElementObject** made) {
  *made = new KindElement(elementType);
  return S_OK;
}

constexpr ElementFactory kKindElements{.newElement = NewKindElement};

// The journal of the installed recording records; the makers are plain functions.
std::shared_ptr<components_test::EditJournal>& RecordsJournal() {
  static std::shared_ptr<components_test::EditJournal> journal;
  return journal;
}

// The kind is a template argument because the request is the only input used at run time. A shape
// record for element N1 is named "shape N1" and journalled as "made shape N1"; if the element or
// its name can't be had, the name is just "shape".
template <UndoRecordKind Kind>
HRESULT MakeRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  std::string name = ScopedRecordingUndoRecords::KindName(Kind);
  ComPtr<IMireloElement> element;
  BString elementName;
  if (SUCCEEDED(QueryInterfaceAs(request.element, &element)) && element &&
      SUCCEEDED(element->get_Name(elementName.Put()))) {
    name += " " + com::Utf16ToUtf8(elementName.View());
  }
  RecordsJournal()->Record("made " + name);
  *made = components_test::MakeRecordingOperation(RecordsJournal(), name).Detach();
  return S_OK;
}

// Expands 0 to kUndoRecordKindCount - 1 into one maker per kind, so a maker's position in the
// table equals its enum value.
template <size_t... Kinds>
constexpr UndoRecordFactory MakeRecordingFactory(std::index_sequence<Kinds...>) {
  return UndoRecordFactory{{&MakeRecord<static_cast<UndoRecordKind>(Kinds)>...}};
}

constexpr UndoRecordFactory kRecordingUndoRecords =
    MakeRecordingFactory(std::make_index_sequence<kUndoRecordKindCount>());

}  // namespace

HRESULT KindElement::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  // Registration follows only a successful Attach, so an element that could not be attached is not
  // entered in the net's tables.
  const HRESULT hr = Attach(name, net, klass ? static_cast<ISchematicElementClass*>(klass) : nullptr);
  return FAILED(hr) ? hr : Register(net);
}

HRESULT KindElement::InitializeBare(BSTR name, IMireloNetImpl* net) {
  return Initialize(name, net, nullptr);
}

HRESULT KindElement::Register(IMireloNetImpl* net) {
  if (!net) return E_UNEXPECTED;
  // Types 1 to 5 each have their own table in the net; any other, such as 0 or 6, is refused with
  // E_INVALIDARG.
  switch (elementType_) {
    case 1:
      return net->AddNode(AsElement());
    case 2:
      return net->AddLink(AsElement());
    case 3:
      return net->AddDrawing(AsElement());
    case 4:
      return net->AddNodeOnLink(AsElement());
    case 5:
      return net->AddSubLink(AsElement());
    default:
      return E_INVALIDARG;
  }
}

ComPtr<IMireloElement> MakeKindElement(IMireloNetImpl* net, LONG elementType,
                                       std::u16string_view name, HRESULT* result) {
  ComPtr<IMireloElement> element;
  auto* made = new KindElement(elementType);
  // Attach takes over the construction reference without adding one, so clearing `element` after a
  // failure gives that reference back.
  element.Attach(made->AsElement());  // the construction reference
  BString text(name);
  const HRESULT hr = made->InitializeBare(text.Get(), net);
  if (result) *result = hr;
  if (FAILED(hr)) element = nullptr;
  return element;
}

ScopedKindElements::ScopedKindElements() : scope_(kKindElements) {}

ScopedRecordingUndoRecords::ScopedRecordingUndoRecords()
    : journal_(std::make_shared<components_test::EditJournal>()),
      scope_(kRecordingUndoRecords) {
  RecordsJournal() = journal_;
}

ScopedRecordingUndoRecords::~ScopedRecordingUndoRecords() {
  RecordsJournal() = nullptr;
}

const char* ScopedRecordingUndoRecords::KindName(UndoRecordKind kind) {
  // Indexed by enum value, so the order must follow UndoRecordKind; a value at or past the count
  // gives "none".
  constexpr const char* kNames[kUndoRecordKindCount] = {
      "shape",     "connection", "rotation", "distance", "node-flag", "associations",
      "relations", "user-data",  "remove",   "create",   "field",
  };
  return kind < kUndoRecordKindCount ? kNames[kind] : "none";
}

}  // namespace orvo::testing
