/*
 * Stands in for diagrams, elements and stored-diagram tables in tests: scripted factories make the
 * doubles, which journal the calls they receive and answer what the script holds. A
 * ScopedDiagramDoubles installs both factories and starts a fresh DiagramScript, so it has to
 * exist before the code under test asks for a diagram or an element. An element's initialization
 * journals itself, then calls the Add method of its net for its kind; a DiagramDouble as the net
 * asks the element for its name and keeps it in a table until Detach. The table double keeps its
 * own journal, arguments and answer and does not touch the script.
 */
#include "support/classes/diagram_doubles.h"

#include "classes/schematic_diagram_class.h"
#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

HRESULT NewDiagram(MireloDiagramObject** made) {
  *made = nullptr;
  DiagramScript& script = DiagramScript::Current();
  // A scripted failure leaves before anything is made, so the caller gets null and diagramsAlive
  // does not move.
  if (FAILED(script.newDiagramAnswer)) return script.newDiagramAnswer;
  *made = new DiagramDouble();
  return S_OK;
}

HRESULT NewElement(LONG elementType, MireloElementObject** made) {
  *made = nullptr;
  DiagramScript& script = DiagramScript::Current();
  // The throw is tested first, so it wins over newElementAnswer when a test sets both. What is
  // thrown is an HRESULT value, not an exception object.
  if (script.elementFactoryThrows) throw E_OUTOFMEMORY;
  if (FAILED(script.newElementAnswer)) return script.newElementAnswer;
  *made = new ElementDouble(elementType);
  return S_OK;
}

constexpr DiagramFactory kDiagramDoubles{.newDiagram = NewDiagram};
constexpr ElementFactory kElementDoubles{.newElement = NewElement};

// "a, b" for the names of the attributes, "none" without an enumerator.
std::string AttributeNames(IEnumSchematicAttribute* attributes) {
  // "none" tells a missing enumerator from one that yields no attributes, which reads "nothing" at
  // the end.
  if (!attributes) return "none";
  std::string names;
  // Starts from the first attribute wherever the caller left the enumerator, and leaves it moved
  // on past the attributes read.
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    BString name;
    attribute->get_Name(name.Put());
    names += (names.empty() ? "" : ", ") + Utf8(name.View());
  }
  return names.empty() ? "nothing" : names;
}

}  // namespace

DiagramScript& DiagramScript::Current() {
  // One script serves the whole process. Scopes assign a new value to it instead of replacing the
  // object, so a reference to it stays valid from one scope to the next.
  static DiagramScript script;
  return script;
}

ScopedDiagramDoubles::ScopedDiagramDoubles()
    : diagrams_(kDiagramDoubles), elements_(kElementDoubles) {
  // The members are built before this body runs, so the factories are already in place when the
  // script goes back to its defaults, with empty journal and zero counts.
  DiagramScript::Current() = DiagramScript();
}

ScopedDiagramDoubles::~ScopedDiagramDoubles() {
  // Runs before the members put the factories away, and drops the references the script holds in
  // storedDiagram and heldDiagram. Doubles should be released before this point: one that dies
  // later takes its zeroed count to -1.
  DiagramScript::Current() = DiagramScript();
}

const char* KindName(LONG elementType) {
  static constexpr const char* kNames[] = {"?",       "node",         "link",
                                           "drawing", "node on link", "sublink"};
  // Kinds run from 1 to 5 and index the names directly, so 4 gives "node on link", while 0 or 6
  // gives "?".
  return elementType >= 1 && elementType <= 5 ? kNames[elementType] : "?";
}

// ---------------------------------------------------------------------------
// DiagramDouble

DiagramDouble::DiagramDouble() {
  ++DiagramScript::Current().diagramsAlive;
}

DiagramDouble::~DiagramDouble() {
  // A diagram still attached leaves its template's cache, as a diagram does.
  if (template_) Detach();
  --DiagramScript::Current().diagramsAlive;
}

HRESULT DiagramDouble::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloDiagram, IMireloDiagramImpl, IMireloNet, IMireloNetImpl,
                    ISchematicObject>(this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT DiagramDouble::Initialize(SchematicDiagramClass* diagramClass, BSTR name, LONG loadMode) {
  DiagramScript& script = DiagramScript::Current();
  // Journaled before the checks, so a refused or failing load shows up in the calls too.
  script.calls.push_back("init " + Utf8(com::View(name)) + " mode " + std::to_string(loadMode));
  // A refusal here leaves template_ null, so the destructor does not detach and no "detach" line
  // follows.
  if (!diagramClass || SysStringLen(name) == 0) return E_UNEXPECTED;
  // As a diagram does, the name and the template are kept before the load fails.
  name_ = BString(com::View(name));
  template_ = diagramClass;
  if (FAILED(script.initializeAnswer)) {
    // The extra reference keeps the failed diagram, with its name and template, alive after its
    // maker lets go, until the script drops heldDiagram.
    if (script.holdFailedDiagram) script.heldDiagram.Assign(NonDelegatingUnknown());
    return script.initializeAnswer;
  }
  // Copied once at load: a later change to the script affects diagrams initialized afterwards, not
  // this one.
  readOnly_ = script.readOnly;
  storedDiagram_ = script.storedDiagram;
  return S_OK;
}

HRESULT DiagramDouble::get_SchematicDiagram(IStoredDiagram** storedDiagram) {
  return storedDiagram_.CopyTo(storedDiagram);
}

HRESULT DiagramDouble::get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) {
  if (!diagramClass) return E_POINTER;
  *diagramClass = nullptr;
  if (!template_) return SCH_E_OBJECT_DELETED;
  // The query goes to the template's own unknown and hands the caller a counted reference,
  // although template_ itself is uncounted.
  return template_->NonDelegatingUnknown()->QueryInterface(ISchematicDiagramClass::iid,
                                                           reinterpret_cast<void**>(diagramClass));
}

HRESULT DiagramDouble::Detach() {
  if (!template_) return SCH_E_OBJECT_DELETED;
  DiagramScript::Current().calls.push_back("detach " + Utf8(name_.View()));
  // template_ is cleared before the template is called, so a Detach that comes back in during the
  // removal, or later from the destructor, finds null and neither journals nor removes a second
  // time.
  SchematicDiagramClass* diagramClass = std::exchange(template_, nullptr);
  diagramClass->RemoveOpenDiagram(name_.Get(), this);
  // Lets go of the registered elements; name_ stays, so a detached diagram still answers its name.
  for (auto& table : tables_)
    table.clear();
  return S_OK;
}

HRESULT DiagramDouble::Rename(BSTR newName) {
  if (!template_) return SCH_E_OBJECT_DELETED;
  // The template's cache is re-keyed first and name_ follows only on success. When D1 to D2 is
  // refused, name_ stays D1, the name Detach passes to RemoveOpenDiagram.
  const HRESULT hr = template_->RekeyOpenDiagram(name_.Get(), newName, this);
  if (SUCCEEDED(hr)) name_ = BString(com::View(newName));
  return hr;
}

HRESULT DiagramDouble::get_IsReadOnly(VARIANT_BOOL* readOnly) {
  *readOnly = readOnly_;
  return S_OK;
}

HRESULT DiagramDouble::EnsureFeatureClass(ISchematicElementClass* elementClass) {
  BString name;
  elementClass->get_Name(name.Put());
  DiagramScript::Current().calls.push_back("feature class of " + Utf8(name.View()) + " in " +
                                           Utf8(name_.View()));
  return S_OK;
}

// Success alone does not mean an element was found. A null name or an unknown name gives S_FALSE,
// and a kind outside 1 to 5 gives S_OK with a null element; the name is tested first, so a null
// name with kind 9 gives S_FALSE.
HRESULT DiagramDouble::GetElementByName(LONG elementType, BSTR name, IMireloElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  if (!name) return S_FALSE;
  if (elementType < 1 || elementType > 5) return S_OK;
  const auto& table = tables_[static_cast<size_t>(elementType)];
  const auto found = table.find(std::u16string(com::View(name)));
  if (found == table.end()) return S_FALSE;
  return found->second.CopyTo(element);
}

// Files the element under the name it reports at this moment, counted. A second element of the
// same kind and name replaces the first, while the same name in another kind's table is separate.
// The kind is not checked here: the Add methods pass 1 to 5, and slot 0 stays empty.
HRESULT DiagramDouble::Register(LONG elementType, IUnknown* element) {
  ComPtr<IMireloElement> registered;
  if (!element || FAILED(element->QueryInterface(IMireloElement::iid, registered.PutVoid()))) {
    return E_UNEXPECTED;
  }
  BString name;
  registered->get_Name(name.Put());
  // A name of 127 characters is accepted and one of 128 refused, before the table changes.
  if (name.Length() >= 128) return SCH_E_NAME_TOO_LONG;
  tables_[static_cast<size_t>(elementType)][std::u16string(name.View())] = registered;
  return S_OK;
}

// ---------------------------------------------------------------------------
// ElementDouble

ElementDouble::ElementDouble(LONG elementType) : elementType_(elementType) {
  ++DiagramScript::Current().elementsAlive;
}

ElementDouble::~ElementDouble() {
  --DiagramScript::Current().elementsAlive;
}

HRESULT ElementDouble::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloElement>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT ElementDouble::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  // Name and class are set before Register, because the net reads the name back through get_Name
  // to build its key. The class must not be null, as its name goes into the journal.
  name_ = BString(com::View(name));
  klass_.Assign(static_cast<ISchematicElementClass*>(klass));
  DiagramScript::Current().calls.push_back(std::string(KindName(elementType_)) + " " +
                                           Utf8(name_.View()) + " of " + Utf8(klass->Name()));
  return Register(net);
}

HRESULT ElementDouble::InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                                SchematicElementClass* klass,
                                                IEnumSchematicAttribute* attributes) {
  name_ = BString(com::View(name));
  klass_.Assign(static_cast<ISchematicElementClass*>(klass));
  // Gives for instance "link L1 of Pipes with a, b", or "with none" when no enumerator is passed.
  // It is written before registration, so an element the net refuses is journaled as well.
  DiagramScript::Current().calls.push_back(std::string(KindName(elementType_)) + " " +
                                           Utf8(name_.View()) + " of " + Utf8(klass->Name()) +
                                           " with " + AttributeNames(attributes));
  return Register(net);
}

HRESULT ElementDouble::Register(IMireloNetImpl* net) {
  if (!net) return E_UNEXPECTED;
  // Stays the answer for a kind outside 1 to 5, which reaches no Add method.
  HRESULT hr = E_FAIL;
  switch (elementType_) {
    case 1:
      hr = net->AddNode(AsElement());
      break;
    case 2:
      hr = net->AddLink(AsElement());
      break;
    case 3:
      hr = net->AddDrawing(AsElement());
      break;
    case 4:
      hr = net->AddNodeOnLink(AsElement());
      break;
    case 5:
      hr = net->AddSubLink(AsElement());
      break;
  }
  // The net's failure comes first. A scripted elementAnswer applies after registration, so an
  // element that fails this way is already in the net's table.
  return FAILED(hr) ? hr : DiagramScript::Current().elementAnswer;
}

HRESULT ElementDouble::MarkShapeChanged() {
  DiagramScript::Current().calls.push_back("shape " + Utf8(name_.View()));
  return S_OK;
}

HRESULT ElementDouble::get_ElementClass(ISchematicElementClass** elementClass) {
  return klass_.CopyTo(elementClass);
}

// ---------------------------------------------------------------------------
// StoredDiagramDouble

HRESULT StoredDiagramDouble::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IStoredDiagram>(this, riid, out)) return S_OK;
  // With answersImpl_ false the query for IStoredDiagramImpl is passed to the base, so a test can
  // present a stored diagram that lacks this interface although the class implements it.
  if (answersImpl_ && FindInterface<IStoredDiagramImpl>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// StoredDiagramTableDouble

HRESULT StoredDiagramTableDouble::StoredDiagramOperation1(IUnknown* first, IUnknown* second,
                                                          IUnknown* third) {
  calls.push_back("operation 1");
  // Arguments of successive calls go into one flat list, uncounted, so they suit comparing
  // pointers. After this operation and then a lookup by id, the lookup's context is arguments[3].
  arguments.insert(arguments.end(), {first, second, third});
  return answer;
}

HRESULT StoredDiagramTableDouble::StoredDiagramOperation2(IUnknown* first, IUnknown* second) {
  calls.push_back("operation 2");
  arguments.insert(arguments.end(), {first, second});
  return answer;
}

HRESULT StoredDiagramTableDouble::GetStoredDiagramByID(LONG id, IUnknown* context,
                                                       IUnknown** diagram) {
  calls.push_back("by id " + std::to_string(id));
  arguments.push_back(context);
  *diagram = nullptr;
  // The diagram is null even when `answer` is S_OK; lookup by id has no scripted result.
  return answer;
}

HRESULT StoredDiagramTableDouble::GetStoredDiagramByName(BSTR name, IUnknown* context,
                                                         IUnknown** diagram) {
  calls.push_back("by name " + Utf8(com::View(name)));
  arguments.push_back(context);
  *diagram = nullptr;
  const auto found = storedDiagrams.find(std::u16string(com::View(name)));
  // The diagram is handed out whatever `answer` is, and an unknown name leaves null without
  // changing the answer.
  if (found != storedDiagrams.end()) found->second.CopyTo(diagram);
  return answer;
}

void StoredDiagramTableDouble::JournalDesignMode() {
  if (!dataset) return;
  VARIANT_BOOL designMode = VARIANT_FALSE;
  dataset->get_DesignMode(&designMode);
  // Exactly VARIANT_TRUE counts as on. If the getter leaves the value untouched, the line reads
  // "design mode off".
  calls.push_back(designMode == VARIANT_TRUE ? "design mode on" : "design mode off");
}

HRESULT StoredDiagramTableDouble::GenerateDiagram(BSTR name, IUnknown* sources,
                                                  IUnknown* properties, IUnknown* progress,
                                                  IUnknown* cancel, IUnknown** diagram) {
  calls.push_back("generate " + Utf8(com::View(name)));
  // Follows the entry point's own line, so with a dataset set the journal reads "generate D1",
  // "design mode on".
  JournalDesignMode();
  arguments.insert(arguments.end(), {sources, properties, progress, cancel});
  *diagram = built;
  // `built` is held uncounted, so the caller's reference is added here; this happens even when
  // `answer` is a failure.
  if (built) built->AddRef();
  return answer;
}

HRESULT StoredDiagramTableDouble::UpdateDiagram(IUnknown* diagram, IUnknown* properties,
                                                IUnknown* progress, IUnknown* cancel) {
  calls.push_back("update");
  JournalDesignMode();
  arguments.insert(arguments.end(), {diagram, properties, progress, cancel});
  return answer;
}

HRESULT StoredDiagramTableDouble::GenerateDiagram(BSTR name, IUnknown* sources,
                                                  IUnknown* properties, IUnknown* environment,
                                                  IUnknown* progress, IUnknown* cancel,
                                                  IUnknown** diagram) {
  calls.push_back("gp generate " + Utf8(com::View(name)));
  JournalDesignMode();
  // The environment sits between properties and progress, so for a first call progress is
  // arguments[3] here and arguments[2] in the overload without an environment.
  arguments.insert(arguments.end(), {sources, properties, environment, progress, cancel});
  *diagram = built;
  if (built) built->AddRef();
  return answer;
}

HRESULT StoredDiagramTableDouble::UpdateDiagram(IUnknown* diagram, IUnknown* properties,
                                                IUnknown* environment, IUnknown* progress,
                                                IUnknown* cancel) {
  // The "gp" prefix tells this overload's journal line from the "update" of the four-argument one.
  calls.push_back("gp update");
  JournalDesignMode();
  arguments.insert(arguments.end(), {diagram, properties, environment, progress, cancel});
  return answer;
}

}  // namespace orvo::testing
