// EndNodeNet: a diagram for the end-node rules of links, in place of the
// library's diagram where those rules reach what is not part of the library
// yet (a template's default node class, the creation of nodes through the
// diagram's features). It keeps its elements by type and name, journals every
// change it is told as "<kind> <element name>", answers the default node
// class and the load mode a test sets, and makes a node through
// IMireloNetFeatureEdit::CreateNode as the default node class makes it, with a
// RecordingFeature of its own ("create <name>" in the journal).
//
// Elements refer to their net without a count: Clear (called by the fixture's
// end) removes every element quietly, links first, so that no link and node
// keep each other.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/dataset/interface_stubs.h"
#include "support/elements/element_doubles.h"

namespace orvo::testing {

class EndNodeNet final : public Unknown,
                         public StubOf<EndNodeNet, IMireloNetImpl>,
                         public StubOf<EndNodeNet, IMireloNet>,
                         public StubOf<EndNodeNet, IMireloDiagramImpl>,
                         public StubOf<EndNodeNet, IMireloDiagram>,
                         public Delegating<EndNodeNet, IMireloFeatureClassContainer>,
                         public Delegating<EndNodeNet, IMireloNetFeatureEdit> {
 public:
  // IMireloNetImpl
  HRESULT AddNode(IUnknown* element) override { return Add(1, element); }
  HRESULT AddLink(IUnknown* element) override { return Add(2, element); }
  HRESULT RemoveNode(IUnknown* element) override { return Remove(1, element); }
  HRESULT RemoveLink(IUnknown* element) override { return Remove(2, element); }
  HRESULT RecordShapeChange(IMireloElementImpl* e) override { return Record("shape", e); }
  HRESULT RecordConnectionChange(IMireloElementImpl* e, VARIANT_BOOL origin) override {
    return Record(origin == VARIANT_TRUE ? "origin" : "extremity", e);
  }
  HRESULT RecordRemove(IMireloElementImpl* e, VARIANT_BOOL) override { return Record("remove", e); }
  HRESULT RecordPositionChange(IMireloElementImpl* e) override { return Record("position", e); }
  HRESULT RecordUserDataChange(IMireloElementImpl* e, VARIANT_BOOL) override {
    return Record("values", e);
  }
  HRESULT SetLayoutLoaded() override { return S_OK; }
  HRESULT get_LoadMode(ULONG* mode) override;

  // IMireloNet
  HRESULT GetElementByName(LONG elementType, BSTR name, IMireloElement** element) override;

  // IMireloDiagramImpl (IMireloDiagram's get_IsModified is a stub as well)
  HRESULT get_DefaultNodeClass(ISchematicElementClass** elementClass) override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) override;

  // IMireloFeatureClassContainer
  HRESULT get_FeatureClasses(IEnumMireloFeatureClass**) override { return E_NOTIMPL; }
  HRESULT GetFeatureClass(ISchematicElementClass*, IMireloFeatureClass** featureClass) override;

  // IMireloNetFeatureEdit
  HRESULT MoveFeatures(IUnknown*, IEnumMireloFeature*, IGeometry*) override { return E_NOTIMPL; }
  HRESULT CreateNode(IMireloFeatureClass* featureClass, IGeometry* geometry, BSTR name,
                     IMireloFeature** feature) override;
  HRESULT CreateLink(IMireloFeatureClass*, IMireloFeature*, IMireloFeature*, BSTR,
                     IMireloFeature**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateNodeOnLink(IMireloFeatureClass*, IMireloFeature*, double, VARIANT_BOOL, BSTR,
                           IMireloFeature**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateSubLink(IMireloFeatureClass*, IMireloFeature*, IMireloFeature*, IMireloFeature*,
                        BSTR, IMireloFeature**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateNodeOnLinkFromAttributes(IMireloFeatureClass*, IGeometry*, IUnknown*, BSTR,
                                         IMireloFeature**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateLinkFromAttributes(IMireloFeatureClass*, IUnknown*, IUnknown*, BSTR,
                                   IMireloFeature**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateSubLinkFromAttributes(IMireloFeatureClass*, IUnknown*, BSTR,
                                      IMireloFeature**) override {
    return E_NOTIMPL;
  }

  // Removes every element quietly, links first, and forgets them.
  void Clear();

  ComPtr<ISchematicElementClass> defaultNodeClass;
  ULONG loadMode = 0;
  std::vector<std::string> journal;
  // The features made by CreateNode, by node name.
  std::map<std::u16string, Held<RecordingFeature>> madeFeatures;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT Add(LONG elementType, IUnknown* element);
  HRESULT Remove(LONG elementType, IUnknown* element);
  HRESULT Record(const char* kind, IMireloElementImpl* element);

  std::map<std::pair<LONG, std::u16string>, ComPtr<IMireloElement>> elements_;
};

Held<EndNodeNet> MakeEndNodeNet();

}  // namespace orvo::testing
