// Doubles of the in-memory diagrams and elements that templates and element
// classes make, and the factories that make them:
// - DiagramDouble: made by a template's GetMireloDiagram; keeps its name and
//   template as a diagram does, leaves the template's cache when it is
//   detached (also from its destructor, as a diagram does), and holds the
//   elements registered in it in five name tables, refusing names of 128
//   characters or more;
// - ElementDouble: made by an element class; registers itself in its net's
//   table of its kind, holding its class counted;
// - StoredDiagramDouble: the stored diagram of a diagram, with its flag.
// Everything they are told goes into the DiagramScript of the running test, as
// "init D1 mode 3", "detach D1", "node N1 of Pipes with a, b",
// "shape N1".
//
//   ScopedDiagramDoubles doubles;   // the factories of the templates and element classes
//   doubles.Script().initializeAnswer = E_FAIL;
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "classes/diagram_factory.h"
#include "classes/element_factory.h"
#include "com/com_object.h"
#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "support/classes/object_stubs.h"

namespace orvo::testing {

struct DiagramScript {
  std::vector<std::string> calls;
  // What the doubles answer.
  HRESULT newDiagramAnswer = S_OK;  // of the diagram factory
  HRESULT initializeAnswer = S_OK;  // of a diagram's Initialize with a name
  HRESULT newElementAnswer = S_OK;  // of the element factory
  bool elementFactoryThrows = false;
  HRESULT elementAnswer = S_OK;  // of an element's Initialize after it registered
  // What a new diagram reports of itself.
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  ComPtr<IStoredDiagram> storedDiagram;
  // When set, an Initialize that fails leaves a reference on its diagram in
  // `heldDiagram`, as a component the diagram was handed to while it loaded.
  bool holdFailedDiagram = false;
  ComPtr<IUnknown> heldDiagram;
  // How many doubles live.
  int diagramsAlive = 0;
  int elementsAlive = 0;

  static DiagramScript& Current();
};

class ScopedDiagramDoubles {
 public:
  ScopedDiagramDoubles();
  ~ScopedDiagramDoubles();
  ScopedDiagramDoubles(const ScopedDiagramDoubles&) = delete;
  ScopedDiagramDoubles& operator=(const ScopedDiagramDoubles&) = delete;

  DiagramScript& Script() { return DiagramScript::Current(); }

 private:
  InstalledTable<DiagramFactory>::Scope diagrams_;
  InstalledTable<ElementFactory>::Scope elements_;
};

class DiagramDouble final : public Unknown,
                            public MireloDiagramObject,
                            public StubOf<DiagramDouble, IMireloDiagram>,
                            public StubOf<DiagramDouble, IMireloDiagramImpl>,
                            public StubOf<DiagramDouble, IMireloNet>,
                            public StubOf<DiagramDouble, IMireloNetImpl>,
                            public StubOf<DiagramDouble, ISchematicObject> {
 public:
  DiagramDouble();
  ~DiagramDouble() override;

  // The elements registered in the table of `elementType`, by name.
  const std::map<std::u16string, ComPtr<IMireloElement>>& Table(LONG elementType) const {
    return tables_[static_cast<size_t>(elementType)];
  }
  SchematicDiagramClass* Template() const { return template_; }

  // MireloDiagramObject
  IMireloDiagram* AsDiagram() override { return this; }
  HRESULT Initialize(SchematicDiagramClass* diagramClass, BSTR name, LONG loadMode) override;

  // IMireloDiagram and ISchematicObject
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) override;
  HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) override;

  // IMireloDiagramImpl
  HRESULT Detach() override;
  HRESULT Rename(BSTR newName) override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) override;
  HRESULT EnsureFeatureClass(ISchematicElementClass* elementClass) override;

  // IMireloNet
  HRESULT GetElementByName(LONG elementType, BSTR name, IMireloElement** element) override;

  // IMireloNetImpl
  HRESULT AddNode(IUnknown* element) override { return Register(1, element); }
  HRESULT AddLink(IUnknown* element) override { return Register(2, element); }
  HRESULT AddDrawing(IUnknown* element) override { return Register(3, element); }
  HRESULT AddNodeOnLink(IUnknown* element) override { return Register(4, element); }
  HRESULT AddSubLink(IUnknown* element) override { return Register(5, element); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT Register(LONG elementType, IUnknown* element);

  BString name_;
  SchematicDiagramClass* template_ = nullptr;  // as a diagram keeps it: uncounted
  VARIANT_BOOL readOnly_ = VARIANT_FALSE;
  ComPtr<IStoredDiagram> storedDiagram_;
  std::array<std::map<std::u16string, ComPtr<IMireloElement>>, 6> tables_;
};

class ElementDouble final : public Unknown,
                            public MireloElementObject,
                            public StubOf<ElementDouble, IMireloElement> {
 public:
  explicit ElementDouble(LONG elementType);
  ~ElementDouble() override;

  // MireloElementObject
  IMireloElement* AsElement() override { return this; }
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute* attributes) override;
  HRESULT MarkShapeChanged() override;

  // IMireloElement
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT Register(IMireloNetImpl* net);

  LONG elementType_;
  BString name_;
  ComPtr<ISchematicElementClass> klass_;
};

class StoredDiagramDouble final : public Unknown,
                                  public StubOf<StoredDiagramDouble, IStoredDiagram>,
                                  public StubOf<StoredDiagramDouble, IStoredDiagramImpl> {
 public:
  StoredDiagramDouble(VARIANT_BOOL flag, bool answersImpl)
      : flag_(flag), answersImpl_(answersImpl) {}

  HRESULT get_DiagramFlag(USHORT* flag) override {
    *flag = static_cast<USHORT>(flag_);
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  VARIANT_BOOL flag_;
  bool answersImpl_;
};

// A template's table of stored diagrams, which records the stored-diagram
// operations passed on to it ("operation 1", "by id 4", "by name D1") and
// answers `answer`.
// A stored diagram table that journals its stored-diagram operations and its
// builder entry points ("generate D1", "gp update"; with `dataset` set, each
// entry point also journals the dataset's design mode at the call, "design
// mode on"), records their arguments and answers `answer`.
class StoredDiagramTableDouble final
    : public com::Object<StoredDiagramTableDouble, IStoredDiagramTable, ISchematicBuilder,
                         IGPSchematicBuilder> {
 public:
  std::vector<std::string> calls;
  // The arguments of the calls, in order.
  std::vector<IUnknown*> arguments;
  HRESULT answer = S_OK;
  ISchematicDataset* dataset = nullptr;  // uncounted
  // What GenerateDiagram hands out.
  IUnknown* built = nullptr;  // uncounted
  // What GetStoredDiagramByName hands out, by name (null for another name).
  std::map<std::u16string, ComPtr<IUnknown>> storedDiagrams;

  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Parent(IStoredDiagramTable**) override { return E_NOTIMPL; }
  HRESULT putref_Parent(IStoredDiagramTable*) override { return E_NOTIMPL; }
  HRESULT putref_LayerTemplate(IUnknown*) override { return E_NOTIMPL; }
  HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT put_DefaultNodeClassName(BSTR) override { return E_NOTIMPL; }
  HRESULT PutAlgorithm(IUID*, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT PutQuery(LONG, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT putref_AttributesPropertySet(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT PutBuilder(IUID*, IPropertySet*) override { return E_NOTIMPL; }
  HRESULT get_DiagramTable(ITable**) override { return E_NOTIMPL; }
  HRESULT Associate(IStoredElementClass*) override { return E_NOTIMPL; }
  HRESULT Dissociate(IStoredElementClass*) override { return E_NOTIMPL; }
  HRESULT StoredDiagramOperation1(IUnknown* first, IUnknown* second, IUnknown* third) override;
  HRESULT StoredDiagramOperation2(IUnknown* first, IUnknown* second) override;
  HRESULT GetStoredDiagramByID(LONG id, IUnknown* context, IUnknown** diagram) override;
  HRESULT GetStoredDiagramByName(BSTR name, IUnknown* context, IUnknown** diagram) override;

  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties, IUnknown* progress,
                          IUnknown* cancel, IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* progress,
                        IUnknown* cancel) override;
  HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                          IUnknown* environment, IUnknown* progress, IUnknown* cancel,
                          IUnknown** diagram) override;
  HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* environment,
                        IUnknown* progress, IUnknown* cancel) override;

 private:
  void JournalDesignMode();
};

// The kind names of the calls, by element type.
const char* KindName(LONG elementType);

}  // namespace orvo::testing
