// The element the fill's tests stand on: a KindElement that also answers the
// quiet sides a stored row is given back through (IMireloNodeImpl for nodes
// and drawings, IMireloLinkImpl for links, IMireloNodeOnLinkImpl and
// IMireloSubLinkImpl) and journals what they are told:
//   "transform <x> <y> rotation <r>"      (the shape's first point, or "none")
//   "connect <origin>:<port> <extremity>:<port> <point count>"
//   "attach <link> at <position> rotation <r>"
//   "attach <link> <origin>:<port> <extremity>:<port>"
// Nodes, drawings and nodes on links answer IMireloNode, links IMireloLink,
// as the ends and reference links they may stand for.
// A test may run something of its own while the element fills its record.
//
//   ScopedFillElements elements;   // element classes make FillElements
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/text.h"
#include "framework/bstring.h"
#include "host/geometry/interfaces.h"
#include "support/dataset/interface_stubs.h"
#include "support/diagram/kind_element.h"

namespace features_test {

class FillElement final : public orvo::testing::KindElement,
                          public orvo::Delegating<FillElement, IMireloNodeImpl>,
                          public orvo::Delegating<FillElement, IMireloLinkImpl>,
                          public orvo::Delegating<FillElement, IMireloNode>,
                          public orvo::testing::StubOf<FillElement, IMireloLink>,
                          public orvo::Delegating<FillElement, IMireloNodeOnLinkImpl>,
                          public orvo::Delegating<FillElement, IMireloSubLinkImpl> {
 public:
  explicit FillElement(LONG elementType) : KindElement(elementType), type_(elementType) {}

  const OLECHAR* GetClassName() override { return u"FillElement"; }

  // IMireloNodeImpl
  HRESULT SetEndFlagQuiet() override { return E_NOTIMPL; }
  HRESULT SetRootFlagQuiet() override { return E_NOTIMPL; }
  HRESULT TransformGeometry(IGeometry* geometry, double rotation) override {
    journal.push_back("transform " + FirstPoint(geometry) + " rotation " + Number(rotation));
    return S_OK;
  }
  HRESULT get_RootFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_RootFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_EndFlag(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_EndFlag(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RebuildGeometry() override { return E_NOTIMPL; }

  // IMireloLinkImpl
  HRESULT ConnectEnds(IUnknown* origin, LONG originPort, IUnknown* extremity, LONG extremityPort,
                      IGeometry* geometry) override {
    LONG points = -1;
    ComPtr<IPointCollection> path;
    if (geometry && SUCCEEDED(geometry->QueryInterface(IPointCollection::iid, path.PutVoid()))) {
      path->get_PointCount(&points);
    }
    journal.push_back("connect " + NameOf(origin) + ":" + std::to_string(originPort) + " " +
                      NameOf(extremity) + ":" + std::to_string(extremityPort) + " " +
                      std::to_string(points));
    return S_OK;
  }
  HRESULT AddSubLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT AddNodeOnLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveSubLink(IUnknown*) override { return E_NOTIMPL; }
  HRESULT RemoveNodeOnLink(IUnknown*) override { return E_NOTIMPL; }

  // IMireloNode
  HRESULT get_IncidentFeatureLinks(LONG, IEnumMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT get_IncidentFeatureSubLinks(LONG, IEnumMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT get_AllIncidentFeatureLinks(LONG, IEnumMireloFeatureLink**) override { return E_NOTIMPL; }
  HRESULT RemoveIncidentLinkVertices(LONG) override { return E_NOTIMPL; }

  // IMireloNodeOnLinkImpl
  HRESULT AttachToReferenceLink(IMireloLink* link, double position, VARIANT_BOOL,
                                double rotation) override {
    journal.push_back("attach " + NameOf(link) + " at " + Number(position) + " rotation " +
                      Number(rotation));
    return S_OK;
  }
  HRESULT GetPosition(double*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT PutPosition(double, VARIANT_BOOL) override { return E_NOTIMPL; }

  // IMireloSubLinkImpl
  HRESULT Attach(IMireloLink* referenceLink, IMireloNode* origin, LONG originPort,
                 IMireloNode* extremity, LONG extremityPort) override {
    journal.push_back("attach " + NameOf(referenceLink) + " " + NameOf(origin) + ":" +
                      std::to_string(originPort) + " " + NameOf(extremity) + ":" +
                      std::to_string(extremityPort));
    return S_OK;
  }

  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override {
    if (onFill) onFill();
    return KindElement::FillFeatureRow(record);
  }

  std::vector<std::string> journal;
  std::function<void()> onFill;

  // The element's name, or "none" for null.
  static std::string NameOf(IUnknown* element) {
    ComPtr<IMireloElement> named;
    BString name;
    if (!element || FAILED(element->QueryInterface(IMireloElement::iid, named.PutVoid())) ||
        FAILED(named->get_Name(name.Put()))) {
      return "none";
    }
    return com::Utf16ToUtf8(name.View());
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    const bool point = type_ == 1 || type_ == 3;
    if ((point && FindInterface<IMireloNodeImpl>(this, riid, out)) ||
        ((point || type_ == 4) && FindInterface<IMireloNode>(this, riid, out)) ||
        (type_ == 2 && FindInterface<IMireloLinkImpl, IMireloLink>(this, riid, out)) ||
        (type_ == 4 && FindInterface<IMireloNodeOnLinkImpl>(this, riid, out)) ||
        (type_ == 5 && FindInterface<IMireloSubLinkImpl>(this, riid, out))) {
      return S_OK;
    }
    return KindElement::InternalQueryInterface(riid, out);
  }

 private:
  static std::string Number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }
  static std::string FirstPoint(IGeometry* geometry) {
    ComPtr<IPoint> point;
    if (!geometry || FAILED(geometry->QueryInterface(IPoint::iid, point.PutVoid()))) return "none";
    double x = 0;
    double y = 0;
    point->QueryCoords(&x, &y);
    return Number(x) + " " + Number(y);
  }

  LONG type_;
};

// Element classes make FillElements while the scope lives.
class ScopedFillElements {
 public:
  ScopedFillElements() : scope_(kFactory) {}

 private:
  static HRESULT Make(LONG elementType, orvo::MireloElementObject** made) {
    *made = new FillElement(elementType);
    return S_OK;
  }
  static constexpr orvo::ElementFactory kFactory{.newElement = Make};
  orvo::InstalledTable<orvo::ElementFactory>::Scope scope_;
};

}  // namespace features_test
