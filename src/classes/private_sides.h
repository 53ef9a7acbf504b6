// The private interfaces of templates and element classes, answered by a
// member of the class (frame/member_interface.h): their Delete, and the element
// class's putref_Parent, share their names and arguments with operations of
// the public interfaces, which do more. Each operation goes to the owner's
// operation of the same name, or of the name given beside it.
#pragma once

#include "frame/member_interface.h"
#include "interfaces/object_classes.h"

namespace orvo {

// Answers the private interface of a template without state of its own: each call goes on to
// `owner_`, whose checks and error codes are the answer. It is a separate object because a class
// that inherited two interfaces with the same Delete signature could give both only one body.
template <class Owner>
class DiagramClassPrivateSide final : public MemberInterface<Owner, ISchematicDiagramClassImpl> {
 public:
  using MemberInterface<Owner, ISchematicDiagramClassImpl>::MemberInterface;

  // `owner_` belongs to a base that depends on the template parameter, so it is found only through
  // `this->`; the bare name would not compile.
  HRESULT ResolveParent() override { return this->owner_.ResolveParent(); }
  HRESULT Terminate() override { return this->owner_.Terminate(); }
  // Must not be turned into a call of the owner's Delete: that name belongs to the public
  // operation, which does more.
  HRESULT Delete(VARIANT_BOOL withChildren) override {
    return this->owner_.DeleteTemplate(withChildren);
  }
  // Likewise sent to a separately named operation, so that setting the parent here does not run
  // the owner's putref_Parent.
  HRESULT putref_Parent(ISchematicDiagramClass* parent) override {
    return this->owner_.SetParentUnchecked(parent);
  }
  HRESULT get_DiagramNames(VARIANT* names) override { return this->owner_.get_DiagramNames(names); }
  HRESULT get_DiagramTableName(BSTR* name) override {
    return this->owner_.get_DiagramTableName(name);
  }
  // With SchematicDiagramClass as owner, the load mode is ignored for a diagram that is already
  // open, and the diagram comes with a reference the caller releases.
  HRESULT GetMireloDiagram(BSTR name, LONG loadMode, IMireloDiagram** diagram) override {
    return this->owner_.GetMireloDiagram(name, loadMode, diagram);
  }
  // A failure answered here does not mean the walk stopped: SchematicDiagramClass goes on to the
  // remaining open diagrams and answers the last failure.
  HRESULT NotifyMireloDiagrams(ISchematicElementClass* elementClass) override {
    return this->owner_.NotifyMireloDiagrams(elementClass);
  }
  HRESULT get_StoredDiagramTable(IStoredDiagramTable** table) override {
    return this->owner_.get_StoredDiagramTable(table);
  }
  HRESULT get_AlgorithmParameters(IPropertySet** parameters) override {
    return this->owner_.get_AlgorithmParameters(parameters);
  }
  HRESULT get_StoredAttributes(IEnumSchematicAttribute** attributes) override {
    return this->owner_.get_StoredAttributes(attributes);
  }
  HRESULT get_EventAttributes(LONG eventCode, IEnumSchematicAttribute** attributes) override {
    return this->owner_.get_EventAttributes(eventCode, attributes);
  }
  HRESULT RenameElementClass(BSTR oldName, BSTR newName) override {
    return this->owner_.RenameElementClass(oldName, newName);
  }
  HRESULT RemoveElementClass(BSTR name) override { return this->owner_.RemoveElementClass(name); }
  // Takes a plain IUnknown while the getter below answers an ISchematicLayer, so finding the
  // layer's interface is left to the owner.
  HRESULT putref_ResolvedLayerTemplate(IUnknown* layer) override {
    return this->owner_.putref_ResolvedLayerTemplate(layer);
  }
  HRESULT get_ResolvedLayerTemplate(ISchematicLayer** layer) override {
    return this->owner_.get_ResolvedLayerTemplate(layer);
  }
  HRESULT putref_AlgorithmParameters(IPropertySet* parameters) override {
    return this->owner_.putref_AlgorithmParameters(parameters);
  }
  // The result is a plain IUnknown; the caller has to query it for the interface it wants to work
  // with.
  HRESULT get_SchematicAlgorithmsCopy(IUnknown** algorithms) override {
    return this->owner_.get_SchematicAlgorithmsCopy(algorithms);
  }
  HRESULT get_AvailableSchematicAlgorithmsCopy(IUnknown** algorithms) override {
    return this->owner_.get_AvailableSchematicAlgorithmsCopy(algorithms);
  }
};

// The same arrangement for element classes: it holds no state, and a new method of the private
// interface needs a forwarding line here as well as an operation of the owner.
template <class Owner>
class ElementClassPrivateSide final : public MemberInterface<Owner, ISchematicElementClassImpl> {
 public:
  using MemberInterface<Owner, ISchematicElementClassImpl>::MemberInterface;

  // The owner's putref_Parent is the public operation of the same signature; calling it from here
  // would bring in its additional work.
  HRESULT putref_Parent(ISchematicElementClass* parent) override {
    return this->owner_.SetParentUnchecked(parent);
  }
  HRESULT ResolveParent() override { return this->owner_.ResolveParent(); }
  HRESULT Terminate() override { return this->owner_.Terminate(); }
  // Goes to DeleteClass, as the template's side goes to DeleteTemplate, because Delete on the
  // owner means the public operation.
  HRESULT Delete(VARIANT_BOOL withChildren) override {
    return this->owner_.DeleteClass(withChildren);
  }
  HRESULT get_EventAttributes(LONG eventCode, IEnumSchematicAttribute** attributes) override {
    return this->owner_.get_EventAttributes(eventCode, attributes);
  }
  HRESULT CreateMireloElementsFromQuery(LONG loadMode, IMireloDiagram* diagram) override {
    return this->owner_.CreateMireloElementsFromQuery(loadMode, diagram);
  }
  // The diagram comes as a plain IUnknown here, whereas CreateMireloElementsFromQuery above asks
  // for an IMireloDiagram.
  HRESULT CreateMireloElement(BSTR name, IUnknown* diagram, IMireloElement** element) override {
    return this->owner_.CreateMireloElement(name, diagram, element);
  }
  HRESULT get_PredefinedAttributes(LONG eventCode, IEnumSchematicAttribute** attributes) override {
    return this->owner_.get_PredefinedAttributes(eventCode, attributes);
  }
  HRESULT get_EvaluatedAttributes(IEnumSchematicAttribute** attributes) override {
    return this->owner_.get_EvaluatedAttributes(attributes);
  }
  // By the COM rule for out parameters, the text handed out here belongs to the caller, who frees
  // it.
  HRESULT get_ElementTableName(BSTR* name) override {
    return this->owner_.get_ElementTableName(name);
  }
  HRESULT get_AssociationTableName(BSTR* name) override {
    return this->owner_.get_AssociationTableName(name);
  }
  HRESULT putref_BuilderProperties(IPropertySet* properties) override {
    return this->owner_.putref_BuilderProperties(properties);
  }
  HRESULT get_BuilderProperties(IPropertySet** properties) override {
    return this->owner_.get_BuilderProperties(properties);
  }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return this->owner_.get_SpatialReference(reference);
  }
  HRESULT get_StoredElementClass(IStoredElementClass** storedClass) override {
    return this->owner_.get_StoredElementClass(storedClass);
  }
  // Both arguments are LONG, so the compiler would not notice them swapped: the data source comes
  // first, then the object class.
  HRESULT SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) override {
    return this->owner_.SetAssociatedObjectClass(dataSourceId, objectClassId);
  }
  HRESULT get_DisconnectedAssociatedClassName(BSTR* name) override {
    return this->owner_.get_DisconnectedAssociatedClassName(name);
  }
  // By the COM rule for in parameters, the text stays the caller's; an owner that keeps it needs a
  // copy.
  HRESULT put_DisconnectedAssociatedClassName(BSTR name) override {
    return this->owner_.put_DisconnectedAssociatedClassName(name);
  }
};

}  // namespace orvo
