// The fixture of the replayable operations' tests: a stored dataset in a file
// with the template of support/operations/query_network.h, whose stations and
// lines are made from class queries at every load, and its stored diagram.
//
//   Stations({{u"A", 0, 0}, {u"B", 10, 0}});
//   Lines({{u"AB", u"A", u"B"}});
//   ComPtr<IMireloDiagram> diagram = OpenDiagram();   // load mode 1
//   ComPtr<IMireloReplayableOperation> remove = NewOperation(CLSID_MireloReplayableRemoveOperation);
//   remove->put_ElementNames(Names({u"AB"}).GetAddress());
//   remove->Replay(diagram.Get());
//   EXPECT_EQ(Describe(diagram.Get()), "A B | ");
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "classes/stored_class_fixture.h"
#include "com/com_object.h"
#include "frame/unknown.h"
#include "com/text.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_events.h"
#include "interfaces/operations.h"
#include "operations/name_list.h"
#include "support/dataset/interface_stubs.h"
#include "support/operations/query_network.h"

namespace orvo::testing {

struct Station {
  const char16_t* name;
  double x;
  double y;
};

struct Line {
  const char16_t* name;
  const char16_t* from;
  const char16_t* to;
};

inline std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

// A VT_ARRAY | VT_BSTR of the names.
inline Variant Names(std::initializer_list<const char16_t*> names) {
  NameList list;
  for (const char16_t* name : names)
    list.emplace_back(name);
  Variant value;
  EXPECT_EQ(NameListToVariant(list, value.Put()), S_OK);
  return value;
}

// An array of texts without an element.
inline Variant EmptyNameArray() {
  Variant value;
  value.Put()->vt = VT_ARRAY | VT_BSTR;
  value.GetAddress()->parray = SafeArrayCreateVector(VT_BSTR, 0, 0);
  return value;
}

// The names of a parameter as "a,b,c"; "(none)" when it is not an array.
inline std::string NamesText(const VARIANT& value) {
  if (!IsArrayValue(value)) return "(none)";
  std::string text;
  const char* separator = "";
  for (const BString& name : ReadNameList(value)) {
    text += separator + Utf8(name.View());
    separator = ",";
  }
  return text;
}

inline std::string ParameterText(IMireloReplayableOperation* operation, const char16_t* key) {
  Variant value;
  operation->GetParameter(BString(key).Get(), value.Put());
  return NamesText(value.Get());
}

inline std::string FeatureName(IMireloFeature* feature) {
  BString name;
  if (feature) feature->get_Name(name.Put());
  return Utf8(name.View());
}

// A sink of the dataset's events that keeps the elements it is told to keep,
// and names a link for the reduction of a node.
class ChoosingSink final : public Unknown, public StubOf<ChoosingSink, ISchematicDatasetEvents> {
 public:
  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  std::set<std::string> keep;
  // Node name and the link to remove with it.
  std::vector<std::pair<std::string, IUnknown*>> reduceWith;

  HRESULT OnBeforeRemoveElement(IUnknown* element, VARIANT_BOOL* allow) override {
    if (keep.count(NameOfElement(element))) *allow = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT OnBeforeReduce(IUnknown* element, VARIANT_BOOL* allow, IUnknown** link) override {
    const std::string name = NameOfElement(element);
    if (keep.count(name)) *allow = VARIANT_FALSE;
    for (const auto& [node, given] : reduceWith) {
      if (node == name && link) {
        given->AddRef();
        *link = given;
      }
    }
    return S_OK;
  }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicDatasetEvents>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  static std::string NameOfElement(IUnknown* element) {
    ComPtr<IMireloFeature> feature;
    if (element) QueryInterfaceAs(element, &feature);
    return FeatureName(feature.Get());
  }
};

class OperationFixture : public StoredClassFixture {
 protected:
  static constexpr const char16_t* kTemplate = kNetworkTemplate;
  static constexpr const char16_t* kDiagram = kNetworkDiagram;

  void SetUp() override {
    StoredClassFixture::SetUp();
    ASSERT_EQ(CreateNetworkTables(host_.Get()), S_OK);
    ASSERT_EQ(MakeNetworkTemplate(dataset_.Get()), S_OK) << Utf8(LastErrorDescription());
  }
  void TearDown() override {
    Unadvise();
    StoredClassFixture::TearDown();
  }

  void Stations(std::initializer_list<Station> stations) {
    for (const Station& station : stations) {
      Execute(u"INSERT INTO stations VALUES ('" + std::u16string(station.name) + u"', " +
              Number(station.x) + u", " + Number(station.y) + u")");
    }
  }
  void Lines(std::initializer_list<Line> lines) {
    for (const Line& line : lines) {
      Execute(u"INSERT INTO lines VALUES ('" + std::u16string(line.name) + u"', '" +
              std::u16string(line.from) + u"', '" + std::u16string(line.to) + u"')");
    }
  }

  ComPtr<IMireloDiagram> OpenDiagram(LONG loadMode = 1) {
    ComPtr<IMireloDiagram> diagram;
    ComPtr<ISchematicDiagramClass> network = Template(kTemplate);
    if (!network) return diagram;
    EXPECT_EQ(network.As<ISchematicDiagramClassImpl>()->GetMireloDiagram(
                  BString(kDiagram).Get(), loadMode, diagram.Put()),
              S_OK)
        << Utf8(LastErrorDescription());
    return diagram;
  }
  // Lets go of the diagram, as its last holder does.
  static void CloseDiagram(ComPtr<IMireloDiagram>* diagram) {
    if (*diagram) (*diagram).As<IMireloDiagramImpl>()->Detach();
    *diagram = nullptr;
  }

  static ComPtr<IMireloReplayableOperation> NewOperation(const CLSID& clsid) {
    ComPtr<IMireloReplayableOperation> operation;
    EXPECT_EQ(QvCreateInstance(clsid, &operation, CLSCTX_INPROC_SERVER), S_OK);
    return operation;
  }

  static ComPtr<IMireloFeature> FeatureOf(IMireloDiagram* diagram, LONG type,
                                          const char16_t* name) {
    ComPtr<IMireloFeature> feature;
    diagram->GetFeatureByName(type, BString(name).Get(), feature.Put());
    return feature;
  }

  // The diagram's nodes, then its links with their ends: "A B | AB:A-B".
  static std::string Describe(IMireloDiagram* diagram) {
    std::vector<std::string> nodes;
    std::vector<std::string> links;
    for (LONG type : {1, 2}) {
      ComPtr<IEnumMireloFeature> features;
      diagram->GetFeaturesByType(type, features.Put());
      ComPtr<IMireloFeature> feature;
      while (features && features->Next(feature.Put()) == S_OK && feature) {
        if (type == 1) {
          nodes.push_back(FeatureName(feature.Get()));
          continue;
        }
        ComPtr<IMireloFeatureLink> link = feature.As<IMireloFeatureLink>();
        ComPtr<IMireloFeatureNode> origin, extremity;
        link->get_OriginNode(origin.Put());
        link->get_ExtremityNode(extremity.Put());
        links.push_back(FeatureName(feature.Get()) + ":" + FeatureName(origin.Get()) + "-" +
                        FeatureName(extremity.Get()));
      }
    }
    std::sort(nodes.begin(), nodes.end());
    std::sort(links.begin(), links.end());
    std::string text;
    for (const std::string& node : nodes)
      text += node + " ";
    text += "|";
    for (const std::string& link : links)
      text += " " + link;
    return text;
  }

  // The operations the diagram keeps for its next save.
  static LONG StoredOperationCount(IMireloDiagram* diagram) {
    ComPtr<IUnknown> held;
    ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>()->get_StoredOperations(held.Put());
    ComPtr<IStoredOperationContainer> operations = held.As<IStoredOperationContainer>();
    LONG count = -1;
    if (operations) operations->get_Count(&count);
    return count;
  }

  // Advises a new sink at the dataset's events; the fixture holds it.
  ChoosingSink* AdviseSink() {
    sink_.Attach(new ChoosingSink());
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(dataset_.As<IConnectionPointContainer>()->FindConnectionPoint(
                  ISchematicDatasetEvents::iid, point.Put()),
              S_OK);
    EXPECT_EQ(point->Advise(static_cast<ISchematicDatasetEvents*>(sink_.Get()), &cookie_), S_OK);
    point_ = point;
    return sink_.Get();
  }
  void Unadvise() {
    if (point_) point_->Unadvise(cookie_);
    point_ = nullptr;
    sink_ = nullptr;
  }

 private:
  static std::u16string Number(double value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
  }
  ComPtr<ChoosingSink> sink_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace orvo::testing
