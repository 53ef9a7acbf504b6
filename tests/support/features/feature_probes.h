// Doubles of the feature adapter's tests:
// - ProbeDiagram: the diagram of probe elements, which says whether an edit
//   session can start and whether it is read-only, and journals each flush of
//   its change journal ("flush") and each field change it is told of
//   ("field <bits> <column>");
// - ProbeFeatureClass: the feature class a probe diagram hands its elements,
//   whose added record is the feature the test sets and which journals each
//   binding ("bind <oid>", "unbind <oid>") and keeps the element bound;
// - ProbeDisplay: a display that draws in the spatial reference it is given;
// - ProbeElement: an element on the element base whose kind interfaces
//   (rotation, node-on-link geometry, sublink geometry) journal their calls
//   into the diagram's journal and answer what the test sets, whose quiet
//   removal can be told to fail and whose shape can be told to be pending; as
//   a link it journals the puts of its ends, as a node it answers the links
//   the test gives it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "elements/mirelo_element.h"
#include "host/carto/display_interfaces.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

class ProbeFeatureClass final : public Unknown,
                                public StubOf<ProbeFeatureClass, IMireloFeatureClass>,
                                public StubOf<ProbeFeatureClass, IMireloFeatureClassImpl>,
                                public Delegating<ProbeFeatureClass, IMireloFeatureRecordBinding> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  std::vector<std::string>* journal = nullptr;
  ComPtr<IMireloFeature> record;       // what AddFeatureRecord hands out
  IMireloElement* bound = nullptr;     // the element of the last binding

  HRESULT AddFeatureRecord(LONG id, IRowBuffer*, IMireloFeature** feature) override {
    journal->push_back("add " + std::to_string(id));
    return record.CopyTo(feature);
  }
  HRESULT BindRecord(LONG oid, IMireloElement* element) override {
    journal->push_back("bind " + std::to_string(oid));
    bound = element;
    return S_OK;
  }
  HRESULT UnbindRecord(LONG oid, IMireloElement*) override {
    journal->push_back("unbind " + std::to_string(oid));
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloFeatureClass, IMireloFeatureClassImpl, IMireloFeatureRecordBinding>(
            this, riid, out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class ProbeDisplay final : public Unknown,
                           public Delegating<ProbeDisplay, IDisplay>,
                           public Delegating<ProbeDisplay, IDisplayTransformation> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  ComPtr<ISpatialReference> reference;

  HRESULT get_DisplayTransformation(IDisplayTransformation** transformation) override {
    *transformation = this;
    AddRef();
    return S_OK;
  }
  HRESULT get_SpatialReference(ISpatialReference** answer) override {
    return reference.CopyTo(answer);
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IDisplay, IDisplayTransformation>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class ProbeDiagram final : public Unknown,
                           public StubOf<ProbeDiagram, IMireloDiagram>,
                           public StubOf<ProbeDiagram, IMireloNetImpl>,
                           public StubOf<ProbeDiagram, IMireloDiagramImpl>,
                           public Delegating<ProbeDiagram, IMireloDiagramEdit>,
                           public Delegating<ProbeDiagram, IMireloFeatureClassContainer> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  std::vector<std::string> journal;
  VARIANT_BOOL canStartEdit = VARIANT_TRUE;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  HRESULT fieldChangeAnswer = S_OK;  // what the record of a field change answers
  ComPtr<IMireloFeatureClass> featureClass;  // of every element class; none: S_FALSE
  // The features GetFeatureByName finds, by element type and name.
  std::map<std::pair<LONG, std::u16string>, ComPtr<IMireloFeature>> featuresByName;

  IMireloNetImpl* AsNet() { return static_cast<IMireloNetImpl*>(this); }

  HRESULT FlushChanges(IUnknown*) override {
    journal.emplace_back("flush");
    return S_OK;
  }
  HRESULT RecordFieldChange(ULONG bits, IMireloElementImpl*, ULONG column) override {
    journal.push_back("field " + std::to_string(bits) + " " + std::to_string(column));
    return fieldChangeAnswer;
  }
  HRESULT GetFeatureByName(LONG elementType, BSTR name, IMireloFeature** found) override {
    const auto it = featuresByName.find({elementType, std::u16string(name ? name : u"")});
    if (it == featuresByName.end()) return S_FALSE;
    return it->second.CopyTo(found);
  }
  HRESULT get_IsReadOnly(VARIANT_BOOL* answer) override {
    *answer = readOnly;
    return S_OK;
  }
  HRESULT get_CanStartEdit(VARIANT_BOOL* answer) override {
    *answer = canStartEdit;
    return S_OK;
  }
  HRESULT StartEdit(IOperationRecorder*) override { return E_NOTIMPL; }
  HRESULT StopEdit(IOperationRecorder*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT AbortEdit(IOperationRecorder*) override { return E_NOTIMPL; }
  HRESULT get_FeatureClasses(IEnumMireloFeatureClass**) override { return E_NOTIMPL; }
  HRESULT GetFeatureClass(ISchematicElementClass*, IMireloFeatureClass** found) override {
    const HRESULT hr = featureClass.CopyTo(found);
    return FAILED(hr) || featureClass ? hr : S_FALSE;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IMireloDiagram, IMireloNetImpl, IMireloDiagramImpl, IMireloDiagramEdit,
                      IMireloFeatureClassContainer>(this, riid, out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }
};

// IMireloFeatureRotation on its own layer: the element base's private side has
// a rotation pair of the same signatures.
class ProbeRotationSlot : public Delegating<class ProbeElement, IMireloFeatureRotation> {
 public:
  HRESULT get_Rotation(double* rotation) final { return ProbeGetRotation(rotation); }
  HRESULT put_Rotation(double rotation) final { return ProbePutRotation(rotation); }
  HRESULT get_InitialRotation(double* rotation) final { return ProbeGetRotation(rotation); }

 protected:
  virtual HRESULT ProbeGetRotation(double* rotation) = 0;
  virtual HRESULT ProbePutRotation(double rotation) = 0;
};

class ProbeElement final : public MireloElement,
                           public ProbeRotationSlot,
                           public Delegating<ProbeElement, IMireloFeatureNodeOnLinkGeometry>,
                           public Delegating<ProbeElement, IMireloFeatureSubLinkGeometry>,
                           public StubOf<ProbeElement, IMireloLink>,
                           public Delegating<ProbeElement, IMireloNode>,
                           public StubOf<ProbeElement, IMireloNodeOnLink> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  // A new element named `name` of `net`, journaling its calls into `journal`
  // (may be null).
  static ComPtr<IMireloElement> Make(IMireloNetImpl* net, ProbeDiagram* journal,
                                     std::u16string_view name, ProbeElement** made = nullptr);

  const OLECHAR* GetClassName() override { return u"ProbeElement"; }
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass*) override {
    return Attach(name, net, nullptr);
  }
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute*) override {
    return Initialize(name, net, klass);
  }
  // The quiet removal fails with `removeFailure` when it is set.
  using MireloElement::Remove;
  HRESULT Remove(VARIANT_BOOL notify) override;

  // A shape change not yet written to the record, whatever the element base says.
  HRESULT get_IsShapePending(VARIANT_BOOL* pending) override {
    if (!shapePending) return MireloElement::get_IsShapePending(pending);
    *pending = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT answer = S_OK;  // what the kind interfaces answer
  bool shapePending = false;
  // As a node (only when `isNode`): the links and sublinks ending on it.
  bool isNode = false;
  std::vector<ComPtr<IMireloFeatureLink>> incidentLinks;
  HRESULT removeFailure = S_OK;
  double rotation = 0.0;
  LONG originPort = 0;  // as a link: its ports
  LONG extremityPort = 0;

  // IMireloLink: the ports.
  HRESULT get_OriginPortNumber(LONG* port) override {
    *port = originPort;
    return S_OK;
  }
  HRESULT get_ExtremityPortNumber(LONG* port) override {
    *port = extremityPort;
    return S_OK;
  }
  HRESULT put_OriginPortNumber(LONG port) override;
  HRESULT put_ExtremityPortNumber(LONG port) override;
  // The end nodes: journaled with the name of the node's element.
  HRESULT putref_OriginNode(IMireloFeatureNode* node) override;
  HRESULT putref_ExtremityNode(IMireloFeatureNode* node) override;

  // IMireloNode: every filter gives all the incident links.
  HRESULT get_IncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) override {
    return get_AllIncidentFeatureLinks(filter, links);
  }
  HRESULT get_IncidentFeatureSubLinks(LONG, IEnumMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT get_AllIncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) override;
  HRESULT RemoveIncidentLinkVertices(LONG) override { return Note("RemoveIncidentLinkVertices"); }
  // IMireloNodeOnLink
  HRESULT putref_ReferenceLinkFeature(IMireloFeatureLink*) override {
    return Note("putref_ReferenceLinkFeature");
  }

  // IMireloFeatureNodeOnLinkGeometry
  HRESULT get_Point(IUnknown*, IPoint**) override { return Note("get_Point"); }
  HRESULT get_InitialPoint(IUnknown*, IPoint**) override { return Note("get_InitialPoint"); }
  HRESULT GetPosition(IUnknown*, VARIANT_BOOL relative, double* position) override;
  HRESULT PutPosition(IUnknown*, VARIANT_BOOL relative, double position) override;
  HRESULT QueryBoundingBox(IUnknown*, double*, double*, double*, double*) override {
    return Note("QueryBoundingBox");
  }
  // IMireloFeatureSubLinkGeometry
  HRESULT get_OriginPoint(IUnknown*, IPoint**) override { return Note("get_OriginPoint"); }
  HRESULT get_ExtremityPoint(IUnknown*, IPoint**) override { return Note("get_ExtremityPoint"); }
  HRESULT get_VertexCount(LONG* count) override;
  HRESULT GetVertex(LONG index, IPoint**) override;
  HRESULT PutVertex(LONG index, IPoint*) override;
  HRESULT get_InitialVertexCount(LONG*) override { return Note("get_InitialVertexCount"); }
  HRESULT GetInitialVertex(LONG, IPoint**) override { return Note("GetInitialVertex"); }
  HRESULT PutInitialVertex(LONG, IPoint*) override { return Note("PutInitialVertex"); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  HRESULT ProbeGetRotation(double* value) override;
  HRESULT ProbePutRotation(double value) override;

 private:
  explicit ProbeElement(ProbeDiagram* diagram) : diagram_(diagram) {}
  HRESULT Note(std::string call);

  ProbeDiagram* diagram_;  // not counted: the test holds it
};

}  // namespace orvo::testing
