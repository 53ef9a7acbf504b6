// The interface parts that several feature kinds share: the node and link
// feature interfaces past their IMireloFeature operations, and the rotation.
// Each forwards to the element interface of the same operations; Owner
// stands on MireloFeature and may replace an operation (the node on link, the
// sublink).
#pragma once

#include "features/feature_face.h"
#include "features/mirelo_feature.h"
#include "interfaces/diagram.h"

namespace orvo {

template <class Owner>
class NodeFeatureFace : public FeatureFace<Owner, IMireloFeatureNode> {
 public:
  HRESULT get_IncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) override {
    return this->Self()->Forward(&IMireloNode::get_IncidentFeatureLinks, filter, links);
  }
  HRESULT get_IncidentFeatureSubLinks(LONG filter, IEnumMireloFeatureLink** links) override {
    return this->Self()->Forward(&IMireloNode::get_IncidentFeatureSubLinks, filter, links);
  }
  HRESULT get_AllIncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) override {
    return this->Self()->Forward(&IMireloNode::get_AllIncidentFeatureLinks, filter, links);
  }
  HRESULT RemoveIncidentLinkVertices(LONG filter) override {
    return this->Self()->Forward(&IMireloNode::RemoveIncidentLinkVertices, filter);
  }
};

template <class Owner>
class LinkFeatureFace : public FeatureFace<Owner, IMireloFeatureLink> {
 public:
  // The column of FLOWDIRECTION.
  static constexpr LONG kFlowDirectionColumn = 19;

  HRESULT get_OriginPortNumber(LONG* port) override {
    if (!ClearOutput(port)) return E_POINTER;
    return this->Self()->Forward(&IMireloLink::get_OriginPortNumber, port);
  }
  HRESULT put_OriginPortNumber(LONG port) override {
    return this->Self()->Edit(&IMireloLink::put_OriginPortNumber, port);
  }
  HRESULT get_ExtremityPortNumber(LONG* port) override {
    if (!ClearOutput(port)) return E_POINTER;
    return this->Self()->Forward(&IMireloLink::get_ExtremityPortNumber, port);
  }
  HRESULT put_ExtremityPortNumber(LONG port) override {
    return this->Self()->Edit(&IMireloLink::put_ExtremityPortNumber, port);
  }
  HRESULT get_OriginNode(IMireloFeatureNode** node) override {
    if (!ClearOutput(node)) return E_POINTER;
    return this->Self()->Forward(&IMireloLink::get_OriginNode, node);
  }
  HRESULT putref_OriginNode(IMireloFeatureNode* node) override {
    return this->Self()->Edit(&IMireloLink::putref_OriginNode, node);
  }
  HRESULT get_ExtremityNode(IMireloFeatureNode** node) override {
    if (!ClearOutput(node)) return E_POINTER;
    return this->Self()->Forward(&IMireloLink::get_ExtremityNode, node);
  }
  HRESULT putref_ExtremityNode(IMireloFeatureNode* node) override {
    return this->Self()->Edit(&IMireloLink::putref_ExtremityNode, node);
  }
  HRESULT SetOrigin(IMireloFeatureNode* node, LONG port) override {
    return this->Self()->Edit(&IMireloLink::SetOrigin, node, port);
  }
  HRESULT SetExtremity(IMireloFeatureNode* node, LONG port) override {
    return this->Self()->Edit(&IMireloLink::SetExtremity, node, port);
  }
  HRESULT GetOrigin(IMireloFeatureNode** node, LONG* port) override {
    return this->Self()->Forward(&IMireloLink::GetOrigin, node, port);
  }
  HRESULT GetExtremity(IMireloFeatureNode** node, LONG* port) override {
    return this->Self()->Forward(&IMireloLink::GetExtremity, node, port);
  }
  HRESULT get_FlowDirection(LONG* direction) override {
    return this->Self()->ReadInteger(kFlowDirectionColumn, direction);
  }
  HRESULT put_FlowDirection(LONG direction) override {
    LONG current = 0;
    if (SUCCEEDED(get_FlowDirection(&current)) && current == direction) return S_OK;
    return this->Self()->PutElementFieldValue(kFlowDirectionColumn, Variant(direction).Get());
  }

 protected:
  // The link kinds' put_Value past the common columns: FROMTID and TOTID (15,
  // 16) take the name of a node of the diagram (of a node on link too, for a
  // sublink, when no node has it), FROMPORT and TOPORT (17, 18) a 32-bit
  // integer; the UGUID column nothing; the others from FLOWDIRECTION on when
  // the field is editable.
  HRESULT PutLinkValue(LONG index, VARIANT value, bool endsOnNodesOnLinks, LONG globalIdColumn) {
    constexpr LONG kOriginName = 15, kExtremityName = 16, kOriginPort = 17, kExtremityPort = 18;
    Owner* self = this->Self();
    if (index < MireloFeature::kFirstKindColumn) return self->MireloFeature::put_Value(index, value);
    if (index == kOriginName || index == kExtremityName) {
      if (value.vt != VT_BSTR) return E_FAIL;
      ComPtr<IMireloFeatureNode> node = NodeNamed(value.bstrVal, endsOnNodesOnLinks);
      if (!node) return E_FAIL;
      return index == kOriginName ? putref_OriginNode(node.Get())
                                  : putref_ExtremityNode(node.Get());
    }
    if (index == kOriginPort || index == kExtremityPort) {
      if (value.vt != VT_I4) return E_FAIL;
      return index == kOriginPort ? put_OriginPortNumber(value.lVal)
                                  : put_ExtremityPortNumber(value.lVal);
    }
    if (index == globalIdColumn || !self->IsWritableField(kFlowDirectionColumn, index)) {
      return E_FAIL;
    }
    return self->PutElementFieldValue(index, value);
  }

 private:
  // The feature of the node of that name in the diagram, as a node feature.
  ComPtr<IMireloFeatureNode> NodeNamed(BSTR name, bool orNodeOnLink) {
    ComPtr<IMireloDiagram> diagram;
    if (FAILED(this->Self()->MireloFeature::get_Diagram(diagram.Put())) || !diagram) return {};
    for (LONG elementType : {1, 4}) {
      if (elementType == 4 && !orNodeOnLink) break;
      ComPtr<IMireloFeature> feature;
      if (SUCCEEDED(diagram->GetFeatureByName(elementType, name, feature.Put())) && feature) {
        return feature.As<IMireloFeatureNode>();
      }
    }
    return {};
  }
};

template <class Owner>
class RotationPart : public Delegating<Owner, IMireloFeatureRotation> {
 public:
  HRESULT get_Rotation(double* rotation) override {
    if (!ClearOutput(rotation)) return E_POINTER;
    return Self()->Forward(&IMireloFeatureRotation::get_Rotation, rotation);
  }
  HRESULT put_Rotation(double rotation) override {
    return Self()->Edit(&IMireloFeatureRotation::put_Rotation, rotation);
  }
  HRESULT get_InitialRotation(double* rotation) override {
    if (!ClearOutput(rotation)) return E_POINTER;
    return Self()->Forward(&IMireloFeatureRotation::get_InitialRotation, rotation);
  }

 private:
  Owner* Self() { return static_cast<Owner*>(this); }
};

}  // namespace orvo
