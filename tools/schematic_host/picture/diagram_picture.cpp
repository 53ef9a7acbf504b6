#include "diagram_picture.h"

#include <functional>
#include <string_view>

#include "com/bstr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/ids.h"
#include "svg_document.h"

namespace host::picture {

namespace {

using transit::HostFailure;
using transit::Status;

// A class as the walks read it.
struct ClassPlan {
  IFeatureClass* features = nullptr;
  std::string name;  // for messages
  std::u16string shapeField;
  std::u16string field;  // the title or colour field; empty: none
};

std::string NameOf(IFeatureClass* features) {
  BString name;
  ComPtr<IDataset> dataset = ComPtr<IFeatureClass>(features).As<IDataset>();
  if (!dataset || FAILED(dataset->get_Name(name.Put())) || name.Length() == 0) {
    return "a feature class";
  }
  return "the feature class " + com::Utf16ToUtf8(name.View());
}

// Checks that the class draws as its kind (points as nodes, polylines as
// links) and holds the field, before anything is written.
Status PlanClass(IFeatureClass* features, LONG shapeType, std::u16string_view field,
                 ClassPlan* plan) {
  const bool nodes = shapeType == kGeometryPoint;
  const std::string kind = nodes ? "node" : "link";
  if (!features) return Status::Failed("a " + kind + " class of the picture is null");
  plan->features = features;
  plan->name = NameOf(features);
  plan->field = field;
  LONG type = 0;
  BString shapeField;
  HRESULT hr = features->get_ShapeType(&type);
  if (SUCCEEDED(hr)) hr = features->get_ShapeFieldName(shapeField.Put());
  if (FAILED(hr)) return HostFailure("cannot read the shape field of " + plan->name, hr);
  if (type != shapeType) {
    return Status::Failed(plan->name + " holds no " + (nodes ? "points" : "polylines") +
                          ", so it cannot be drawn as " + kind + "s");
  }
  plan->shapeField = shapeField.View();
  if (field.empty()) return Status::Ok();
  LONG index = -1;
  BString fieldName(field);
  hr = features->FindField(fieldName.Get(), &index);
  if (FAILED(hr)) return HostFailure("cannot read the fields of " + plan->name, hr);
  if (index < 0) {
    return Status::Failed(plan->name + " has no field " + com::Utf16ToUtf8(field) + " for the " +
                          kind + "s' " + (nodes ? "titles" : "colours"));
  }
  return Status::Ok();
}

std::string FeatureText(IFeature* feature, const ClassPlan& plan) {
  LONG oid = -1;
  feature->get_OID(&oid);
  return "feature " + std::to_string(oid) + " of " + plan.name;
}

// What a walk hands on of each feature it can draw: its class, the feature,
// its vertices and the value of the plan's field (empty when not read).
using FeatureVisitor =
    std::function<Status(const ClassPlan& plan, IFeature* feature,
                         const std::vector<Vertex>& vertices, const Variant& value)>;

// Walks every feature of a class through a search cursor that hands out one
// row object again and again, reading the shape and, when asked, the plan's
// field; hands on the features that can be drawn and counts the others.
class ClassWalker {
 public:
  Status Walk(const ClassPlan& plan, bool readField, const FeatureVisitor& visit, size_t* leftOut) {
    readField = readField && !plan.field.empty();
    std::u16string subFields = plan.shapeField;
    if (readField) subFields += u',' + plan.field;
    ComPtr<IQueryFilter> filter;
    HRESULT hr = QvCreateInstance(CLSID_QueryFilter, &filter, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = filter->put_SubFields(BString(subFields).Get());
    ComPtr<IFeatureCursor> cursor;
    if (SUCCEEDED(hr)) hr = plan.features->Search(filter.Get(), VARIANT_TRUE, cursor.Put());
    LONG field = -1;
    if (SUCCEEDED(hr) && readField) hr = cursor->FindField(BString(plan.field).Get(), &field);
    if (FAILED(hr)) return HostFailure("cannot search " + plan.name, hr);
    value_.Clear();
    ComPtr<IFeature> feature;
    while ((hr = cursor->NextFeature(feature.Put())) == S_OK) {
      hr = shapes_.Read(feature.Get(), &vertices_);
      if (FAILED(hr)) {
        return HostFailure("cannot read the shape of " + FeatureText(feature.Get(), plan), hr);
      }
      if (vertices_.empty()) {
        ++*leftOut;
        continue;
      }
      if (field >= 0 && FAILED(hr = feature->get_Value(field, value_.Put()))) {
        return HostFailure("cannot read " + com::Utf16ToUtf8(plan.field) + " of " +
                               FeatureText(feature.Get(), plan),
                           hr);
      }
      Status status = visit(plan, feature.Get(), vertices_, value_);
      if (!status.ok()) return status;
    }
    if (FAILED(hr)) return HostFailure("cannot read " + plan.name, hr);
    return Status::Ok();
  }

  // Walks the classes in their order.
  Status WalkAll(const std::vector<ClassPlan>& plans, bool readField, const FeatureVisitor& visit,
                 size_t* leftOut) {
    for (const ClassPlan& plan : plans) {
      Status status = Walk(plan, readField, visit, leftOut);
      if (!status.ok()) return status;
    }
    return Status::Ok();
  }

 private:
  FeatureShapeReader shapes_;
  // Of the feature at hand.
  std::vector<Vertex> vertices_;
  Variant value_;
};

bool IsHexDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
         (unit >= u'A' && unit <= u'F');
}

// "#" and the six hexadecimal digits of a colour text, in lower case; empty
// for any other value, which leaves the link in the default colour.
std::string LinkColorOf(const Variant& value) {
  if (value.Type() != VT_BSTR) return {};
  std::u16string_view text(value.Get().bstrVal, SysStringLen(value.Get().bstrVal));
  if (!text.empty() && text.front() == u'#') text.remove_prefix(1);
  if (text.size() != 6) return {};
  std::string color = "#";
  for (const char16_t unit : text) {
    if (!IsHexDigit(unit)) return {};
    color += static_cast<char>(com::ToLower(unit));
  }
  return color;
}

// The text of a title value; empty for no value.
HRESULT TitleOf(const Variant& value, std::u16string* title) {
  title->clear();
  if (value.Type() == VT_NULL || value.Type() == VT_EMPTY) return S_OK;
  Variant text;
  const HRESULT hr = text.ChangeType(VT_BSTR, &value.Get());
  if (SUCCEEDED(hr)) title->assign(text.Get().bstrVal, SysStringLen(text.Get().bstrVal));
  return hr;
}

class PictureWriter {
 public:
  Status Plan(const DiagramClasses& classes) {
    for (const LinkClass& link : classes.links) {
      Status status = PlanClass(link.features.Get(), kGeometryPolyline, link.colorField,
                                &links_.emplace_back());
      if (!status.ok()) return status;
    }
    for (const NodeClass& node : classes.nodes) {
      Status status =
          PlanClass(node.features.Get(), kGeometryPoint, node.titleField, &nodes_.emplace_back());
      if (!status.ok()) return status;
    }
    return Status::Ok();
  }

  // The first walk: the extent of every shape drawn.
  Status FindExtent(Extent* extent) {
    const FeatureVisitor widen = [&](const ClassPlan&, IFeature*,
                                     const std::vector<Vertex>& vertices, const Variant&) {
      for (const Vertex& vertex : vertices)
        extent->Add(vertex);
      return Status::Ok();
    };
    size_t leftOut = 0;  // counted by the second walk
    Status status = walker_.WalkAll(links_, false, widen, &leftOut);
    if (status.ok()) status = walker_.WalkAll(nodes_, false, widen, &leftOut);
    return status;
  }

  // The second walk: every shape into the document.
  Status Draw(SvgDocument& document, PictureCounts* counts) {
    const FeatureVisitor link = [&](const ClassPlan&, IFeature*, const std::vector<Vertex>& path,
                                    const Variant& color) {
      ++counts->links;
      return document.Link(path, LinkColorOf(color));
    };
    const FeatureVisitor node = [&](const ClassPlan& plan, IFeature* feature,
                                    const std::vector<Vertex>& point, const Variant& title) {
      const HRESULT hr = TitleOf(title, &title_);
      if (FAILED(hr)) {
        return HostFailure("the " + com::Utf16ToUtf8(plan.field) + " of " +
                               FeatureText(feature, plan) + " has no text for a title",
                           hr);
      }
      ++counts->nodes;
      return document.Node(point.front(), title_);
    };
    Status status = document.BeginLinks();
    if (status.ok()) status = walker_.WalkAll(links_, true, link, &counts->leftOut);
    if (status.ok()) status = document.EndGroup();
    if (status.ok()) status = document.BeginNodes();
    if (status.ok()) status = walker_.WalkAll(nodes_, true, node, &counts->leftOut);
    if (status.ok()) status = document.EndGroup();
    return status;
  }

 private:
  std::vector<ClassPlan> links_;
  std::vector<ClassPlan> nodes_;
  ClassWalker walker_;
  std::u16string title_;  // of the node at hand
};

}  // namespace

Status WriteDiagramPicture(const std::filesystem::path& file, const DiagramClasses& classes,
                           PictureCounts* counts) {
  PictureWriter writer;
  Status status = writer.Plan(classes);
  Extent extent;
  if (status.ok()) status = writer.FindExtent(&extent);
  PictureView view;
  if (status.ok()) status = ViewOf(extent, &view);
  SvgDocument document;
  if (status.ok()) status = document.Begin(file, view);
  PictureCounts drawn;
  if (status.ok()) status = writer.Draw(document, &drawn);
  if (status.ok()) status = document.Commit();
  if (status.ok() && counts) *counts = drawn;
  return status;
}

}  // namespace host::picture
