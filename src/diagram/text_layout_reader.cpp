/*
 * Restores a diagram's layout from a text in two passes. The first reads the group section into
 * pending tables, which note for a member's name the element class that can create it. The second
 * goes back to the start and reads the element sections, finding each element by name in the
 * diagram or creating it through those tables. Sections take effect in text order, so a link finds
 * an end node by name only if that node exists by then. A section that fails is given up and the
 * import goes on.
 */
#include "diagram/text_layout_reader.h"

#include "com/guarded.h"
#include "diagram/mirelo_diagram.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geometry/interfaces.h"
#include "interfaces/object_classes.h"

namespace orvo {

using text_layout::LayoutNumber;
using text_layout::ReferencedName;
using text_layout::StartsWith;
using text_layout::Token;
using text_layout::TokenEnd;

namespace {

// The keywords and keys of the text, compared with whole tokens.
constexpr std::u16string_view kBeginGroup = u"BEGIN_OBJECTS_INTO_GROUP";
constexpr std::u16string_view kEndGroup = u"END_OBJECTS_INTO_GROUP";
constexpr std::u16string_view kName = u"FObjectName";
constexpr std::u16string_view kX = u"FXPosition";
constexpr std::u16string_view kY = u"FYPosition";
constexpr std::u16string_view kRotation = u"FRotation";
constexpr std::u16string_view kLinkPoint = u"FLinkPoint";
constexpr std::u16string_view kOriginNode = u"FOriginNode";
constexpr std::u16string_view kExtremityNode = u"FExtremityNode";
constexpr std::u16string_view kRelative = u"F_RELATIVE";
// The prefixes of parenthesised references.
constexpr std::u16string_view kGroupRef = u"GROUP (";
constexpr std::u16string_view kNodeRef = u"NODE (";
constexpr std::u16string_view kLinkRef = u"LINK (";
constexpr std::u16string_view kDrawingRef = u"DRAWING (";

// These numbers select a name table through TableOf. They are finer than the pending tables: types
// 1 and 4 share the pending nodes, types 2 and 5 the pending links.
constexpr LONG kNodeType = 1;
constexpr LONG kLinkType = 2;
constexpr LONG kDrawingType = 3;
constexpr LONG kNodeOnLinkType = 4;
constexpr LONG kSubLinkType = 5;

}  // namespace

HRESULT MireloDiagram::ImportTextLayout(IStream* stream) {
  // The reader is a temporary of this one call, so its destructor gives back the pending classes
  // even when an exception ends the import.
  return com::Guarded([&] { return TextLayoutReader(*this, stream).Import(); });
}

TextLayoutReader::TextLayoutReader(MireloDiagram& diagram, IStream* stream)
    : diagram_(diagram), in_(stream) {}

TextLayoutReader::~TextLayoutReader() {
  ClearPendingClasses();
}

HRESULT TextLayoutReader::Import() {
  // This is the one step whose failure reaches the caller. From here on the import takes what it
  // can, and the result is S_OK even if no section could be applied.
  const HRESULT hr = SkipElementPart();
  if (FAILED(hr)) return hr;
  RunGroupPass();
  // The element pass reads from the very start: the byte-order mark is the
  // first unit of the first token.
  if (SUCCEEDED(in_.Rewind())) RunElementPass();
  ClearPendingClasses();
  return S_OK;
}

// Reads up to and including the first zero unit, which leaves the stream at the part with the
// groups. A success code other than S_OK also stops the loop and gives S_OK, so a text without
// that part still has its elements read.
HRESULT TextLayoutReader::SkipElementPart() {
  for (;;) {
    char16_t unit = 0;
    const HRESULT hr = in_.ReadUnit(&unit);
    if (hr != S_OK || unit == 0) return FAILED(hr) ? hr : S_OK;
  }
}

void TextLayoutReader::RunGroupPass() {
  Token token;
  while (SUCCEEDED(in_.ReadToken(&token))) {
    if (token.text == kBeginGroup) {
      // Only the first group section of a text is read.
      ReadGroupSection();
      return;
    }
    // A token ended by something other than a separator is taken as the last one. The test comes
    // after the comparison, so a keyword in that place still counts.
    if (token.end != TokenEnd::kSeparator) return;
  }
}

void TextLayoutReader::RunElementPass() {
  Token token;
  while (SUCCEEDED(in_.ReadToken(&token))) {
    // A section's failure stays in the section.
    if (token.text == u"BEGIN_NODE") {
      ReadPointSection(false);
    } else if (token.text == u"BEGIN_DRAWING") {
      ReadPointSection(true);
    } else if (token.text == u"BEGIN_LINK") {
      ReadLinkSection();
    } else if (token.text == u"BEGIN_NODE_ON_LINK") {
      ReadNodeOnLinkSection();
    } else if (token.text == u"BEGIN_SUBLINK") {
      ReadSubLinkSection();
    }
    // This looks at the token that opened the section, not at the last one read inside it. When
    // the text ran out within a section, the next ReadToken has to end the loop.
    if (token.end != TokenEnd::kSeparator) return;
  }
}

HRESULT TextLayoutReader::NextSectionToken(Token* token) {
  // S_FALSE tells a section that the text stopped before its end keyword. The element sections
  // return it at once, so an unfinished section changes nothing in the diagram.
  if (in_.AtEnd()) return S_FALSE;
  return in_.ReadToken(token);
}

// ---------------------------------------------------------------------------
// The group section and the pending tables

HRESULT TextLayoutReader::ReadGroupSection() {
  // The element classes are reached from the diagram through its class and that class's dataset.
  // Without a container no member can be noted, and elements missing from the diagram will not be
  // created.
  ComPtr<ISchematicDiagramClass> owner;
  static_cast<IMireloDiagram&>(diagram_).get_SchematicDiagramClass(owner.Put());
  ComPtr<ISchematicDataset> dataset;
  if (ComPtr<ISchematicObjectClass> objectClass = owner.As<ISchematicObjectClass>()) {
    objectClass->get_SchematicDataset(dataset.Put());
  }
  ComPtr<ISchematicElementClassContainer> classes = dataset.As<ISchematicElementClassContainer>();
  if (!classes) return E_FAIL;
  bool named = false;
  std::u16string className;
  ComPtr<IUnknown> kept;
  Token token;
  for (;;) {
    HRESULT hr = NextSectionToken(&token);
    if (hr != S_OK) return hr;
    if (token.text == kEndGroup) return S_OK;
    if (!StartsWith(token.text, kGroupRef)) continue;
    std::u16string name = ReferencedName(token.text, kGroupRef);
    // The member is the very next token, whatever it holds.
    Token member;
    hr = in_.ReadToken(&member);
    if (FAILED(hr)) return hr;
    // Members of one group usually follow each other, so the last answer is reused, a null one
    // included. For the groups A, A, B, A the container is asked three times. The flag keeps an
    // empty first name from passing for one already looked up.
    if (!named || name != className) {
      kept = ClassTakingMembers(classes.Get(), name);
      className = std::move(name);
      named = true;
    }
    // The member has been read by now, so skipping it does not put the group and member pairs out
    // of step.
    if (!kept) continue;
    if (StartsWith(member.text, kNodeRef)) {
      AddPendingClass(kPendingNodes, ReferencedName(member.text, kNodeRef), kept.Get());
    } else if (StartsWith(member.text, kLinkRef)) {
      AddPendingClass(kPendingLinks, ReferencedName(member.text, kLinkRef), kept.Get());
    } else if (StartsWith(member.text, kDrawingRef)) {
      AddPendingClass(kPendingDrawings, ReferencedName(member.text, kDrawingRef), kept.Get());
    }
  }
}

ComPtr<IUnknown> TextLayoutReader::ClassTakingMembers(ISchematicElementClassContainer* classes,
                                                      const std::u16string& name) {
  ComPtr<ISchematicElementClass> elementClass;
  // Success codes other than S_OK count as no such class. Null is an ordinary answer of this
  // method and makes the caller pass over the members.
  if (classes->GetSchematicElementClass(BString(name).Get(), elementClass.Put()) != S_OK) {
    return nullptr;
  }
  // The class's query text is its parent's when it has none of its own: a
  // class that cannot tell is taken to have one.
  ComPtr<ISchematicObjectClass> objectClass = elementClass.As<ISchematicObjectClass>();
  BString query;
  if (!objectClass || FAILED(objectClass->get_QuerySQLRequest(query.Put())) ||
      !query.View().empty()) {
    return nullptr;
  }
  return elementClass.As<IUnknown>();
}

// The group section ignores this result: a member that could not be noted is simply not created
// later.
HRESULT TextLayoutReader::AddPendingClass(PendingTable table, const std::u16string& name,
                                          IUnknown* elementClass) {
  return pending_[table].TryInsertAddRef(name, elementClass);
}

// Runs at the end of Import and again from the destructor, where it normally finds the tables
// empty.
void TextLayoutReader::ClearPendingClasses() {
  for (HashMap<String, IUnknown*>& table : pending_) table.ReleaseValuesAndClear();
}

// ---------------------------------------------------------------------------
// Finding and making the element of a section

template <class I>
ComPtr<I> TextLayoutReader::ElementNamed(LONG elementType, const std::u16string& name) const {
  const ElementNameTable* table = diagram_.TableOf(elementType);
  // An empty name finds nothing, so a link section can pass an end name it never read and get
  // null.
  if (!table || name.empty()) return nullptr;
  ComPtr<I> element;
  // Null means either that the name is unknown or that the element does not offer the interface;
  // callers cannot tell the two apart.
  QueryInterfaceAs(table->Find(BString(name).Get()), &element);
  return element;
}

// The diagram is searched before the pending table, so an element already there is reused and not
// made twice. S_FALSE with a null element means that neither knows the name; the sections turn
// this into S_OK and pass over the element. Callers test the element first, since a success code
// alone does not promise one.
template <class I>
HRESULT TextLayoutReader::FindOrCreate(LONG elementType, PendingTable table,
                                       const std::u16string& name, ComPtr<I>* element) {
  *element = nullptr;
  if (name.empty()) return E_FAIL;
  *element = ElementNamed<I>(elementType, name);
  if (*element) return S_OK;
  IUnknown* pendingClass = nullptr;
  if (!pending_[table].Lookup(name, &pendingClass)) return S_FALSE;
  ComPtr<ISchematicElementClassImpl> maker;
  if (FAILED(QueryInterfaceAs(pendingClass, &maker)) || !maker) return E_FAIL;
  ComPtr<IMireloElement> made;
  const HRESULT hr = maker->CreateMireloElement(
      BString(name).Get(), static_cast<IMireloDiagram*>(&diagram_), made.Put());
  // The class may report success and still give no element; the null element is what stops the
  // section then.
  if (FAILED(hr) || !made) return hr;
  // A class of another kind made an element the section cannot place.
  if (FAILED(QueryInterfaceAs(made.Get(), element)) || !*element) return made->Remove();
  return S_OK;
}

// Makes a point in the spatial reference of the diagram, so that the numbers of the text are
// understood in the diagram's own coordinates.
HRESULT TextLayoutReader::NewPoint(double x, double y, ComPtr<IPoint>* point) const {
  HRESULT hr = QvCreateInstance(CLSID_Point, point);
  if (FAILED(hr) || !*point) return FAILED(hr) ? hr : E_FAIL;
  ComPtr<ISpatialReference> reference;
  static_cast<IGeoDataset&>(diagram_).get_SpatialReference(reference.Put());
  if (ComPtr<IGeometry> geometry = point->As<IGeometry>()) {
    geometry->putref_SpatialReference(reference.Get());
  }
  return (*point)->PutCoords(x, y);
}

// ---------------------------------------------------------------------------
// The element sections

HRESULT TextLayoutReader::ReadPointSection(bool drawing) {
  // Nodes and drawings have the same section layout and differ in end keyword, element type and
  // interface. Values are collected first and applied after the end keyword, so the keys may come
  // in any order, and a repeated position or rotation overrides the earlier one.
  const std::u16string_view end = drawing ? u"END_DRAWING" : u"END_NODE";
  std::u16string name, x, y, rotation;
  Token token;
  for (;;) {
    HRESULT hr = NextSectionToken(&token);
    if (hr != S_OK) return hr;
    if (token.text == end) break;
    Token value;
    if (token.text == kName) {
      hr = in_.ReadQuotedValue(&name);
    } else if (token.text == kX || token.text == kY || token.text == kRotation) {
      // The value is read into a token of its own, because the key is still needed to choose the
      // target. After FXPosition, a token 12.5 goes to x.
      hr = in_.ReadToken(&value);
      (token.text == kX ? x : token.text == kY ? y : rotation) = std::move(value.text);
    }
    if (FAILED(hr)) return hr;
  }
  ComPtr<IPoint> point;
  if (drawing) {
    ComPtr<IMireloDrawingImpl> element;
    HRESULT hr = FindOrCreate(kDrawingType, kPendingDrawings, name, &element);
    if (!element) return hr == S_FALSE ? S_OK : hr;
    hr = NewPoint(LayoutNumber(x), LayoutNumber(y), &point);
    if (FAILED(hr)) return hr;
    return element->TransformGeometry(point.As<IGeometry>().Get(), LayoutNumber(rotation));
  }
  ComPtr<IMireloNodeImpl> element;
  HRESULT hr = FindOrCreate(kNodeType, kPendingNodes, name, &element);
  if (!element) return hr == S_FALSE ? S_OK : hr;
  hr = NewPoint(LayoutNumber(x), LayoutNumber(y), &point);
  if (FAILED(hr)) return hr;
  return element->TransformGeometry(point.As<IGeometry>().Get(), LayoutNumber(rotation));
}

HRESULT TextLayoutReader::ReadLinkSection() {
  ComPtr<IGeometry> polyline;
  HRESULT hr = QvCreateInstance(CLSID_Polyline, &polyline);
  if (FAILED(hr) || !polyline) return FAILED(hr) ? hr : E_FAIL;
  ComPtr<ISpatialReference> reference;
  static_cast<IGeoDataset&>(diagram_).get_SpatialReference(reference.Put());
  polyline->putref_SpatialReference(reference.Get());
  ComPtr<IPointCollection> vertices = polyline.As<IPointCollection>();
  ComPtr<IPoint> point;
  hr = NewPoint(0.0, 0.0, &point);
  if (FAILED(hr) || !vertices) return FAILED(hr) ? hr : E_FAIL;
  // The first and the last vertex stand in for the end points.
  vertices->AddPoint(point.Get(), kPointCollectionEnd);
  std::u16string name;
  ComPtr<IMireloLinkBaseImpl> link;
  ComPtr<IMireloNode> origin, extremity;
  std::u16string originName, extremityName;
  Token token;
  for (;;) {
    hr = NextSectionToken(&token);
    if (hr != S_OK) return hr;
    if (token.text == u"END_LINK") break;
    Token value;
    if (token.text == kName) {
      hr = in_.ReadQuotedValue(&name);
      if (FAILED(hr)) return hr;
      if (name.empty()) return E_FAIL;
      // A link already in the diagram brings its own end nodes, and these win over the nodes named
      // in the text wherever the name stands in the section: the names are used below for an end
      // that is still null.
      link = ElementNamed<IMireloLinkBaseImpl>(kLinkType, name);
      if (link) {
        link->get_ExtremityNodeImpl(extremity.Put());
        link->get_OriginNodeImpl(origin.Put());
      }
    } else if (token.text == kOriginNode || token.text == kExtremityNode) {
      // The value is consumed even when the end is already known; otherwise it would be read as
      // the next key.
      hr = in_.ReadToken(&value);
      const bool isOrigin = token.text == kOriginNode;
      if (!(isOrigin ? origin : extremity) && StartsWith(value.text, kNodeRef)) {
        (isOrigin ? originName : extremityName) = ReferencedName(value.text, kNodeRef);
      }
    } else if (token.text == kLinkPoint) {
      Token y;
      hr = in_.ReadToken(&value);
      // A link point is two tokens, x and then y. When the second cannot be read, no vertex is
      // added and the section fails.
      if (SUCCEEDED(hr)) hr = in_.ReadToken(&y);
      if (SUCCEEDED(hr)) {
        point->PutCoords(LayoutNumber(value.text), LayoutNumber(y.text));
        vertices->AddPoint(point.Get(), kPointCollectionEnd);
      }
    }
    if (FAILED(hr)) return hr;
  }
  point->PutCoords(0.0, 0.0);
  vertices->AddPoint(point.Get(), kPointCollectionEnd);
  // Reached with a null link when the section had no name or the diagram has no such link.
  // FindOrCreate answers E_FAIL for the first case and tries the pending links for the second.
  if (!link) {
    hr = FindOrCreate(kLinkType, kPendingLinks, name, &link);
    if (!link) return hr == S_FALSE ? S_OK : hr;
  }
  // Names are looked up among plain nodes here, whereas a sublink also accepts a node on link as
  // its end. An end that is not found is passed on as null.
  if (!origin) origin = ElementNamed<IMireloNode>(kNodeType, originName);
  if (!extremity) extremity = ElementNamed<IMireloNode>(kNodeType, extremityName);
  ComPtr<IMireloLinkImpl> ends = link.As<IMireloLinkImpl>();
  if (!ends) return E_FAIL;
  return ends->ConnectEnds(origin.Get(), 0, extremity.Get(), 0, polyline.Get());
}

HRESULT TextLayoutReader::ReadNodeOnLinkSection() {
  std::u16string name, rotation;
  text_layout::NodeOnLinkParts parts;
  Token token;
  for (;;) {
    HRESULT hr = NextSectionToken(&token);
    if (hr != S_OK) return hr;
    if (token.text == u"END_NODE_ON_LINK") break;
    if (StartsWith(token.text, kLinkRef)) {
      // One token holds the name of the link, the position on it and the mode, so nothing more has
      // to be read for this key.
      parts = text_layout::SplitNodeOnLinkLine(token.text);
    } else if (token.text == kName) {
      hr = in_.ReadQuotedValue(&name);
    } else if (token.text == kRotation) {
      Token value;
      hr = in_.ReadToken(&value);
      rotation = std::move(value.text);
    }
    if (FAILED(hr)) return hr;
  }
  // The link must be named even for a node that already has one, although that name is then not
  // used.
  if (name.empty() || parts.linkName.empty()) return E_FAIL;
  ComPtr<IMireloNodeOnLink> node;
  // The group section files these members with the nodes, so a missing one is sought in the
  // pending nodes, while an existing one is searched under its own type.
  const HRESULT hr = FindOrCreate(kNodeOnLinkType, kPendingNodes, name, &node);
  if (!node) return hr == S_FALSE ? S_OK : hr;
  ComPtr<IMireloLink> link;
  node->get_ReferenceLink(link.Put());
  // The link the node is already attached to takes precedence over the one in the text.
  if (!link) link = ElementNamed<IMireloLink>(kLinkType, parts.linkName);
  ComPtr<IMireloNodeOnLinkImpl> attach = node.As<IMireloNodeOnLinkImpl>();
  if (!attach) return E_FAIL;
  // Every mode other than F_RELATIVE, an empty one included, means that the position is not
  // relative.
  const VARIANT_BOOL relative = parts.mode == kRelative ? VARIANT_TRUE : VARIANT_FALSE;
  return attach->AttachToReferenceLink(link.Get(), LayoutNumber(parts.position), relative,
                                       LayoutNumber(rotation));
}

HRESULT TextLayoutReader::ReadSubLinkSection() {
  std::u16string name, linkName, originName, extremityName;
  Token token;
  for (;;) {
    HRESULT hr = NextSectionToken(&token);
    if (hr != S_OK) return hr;
    if (token.text == u"END_SUBLINK") break;
    if (token.text == kName) {
      hr = in_.ReadQuotedValue(&name);
    } else if (StartsWith(token.text, kLinkRef)) {
      // Three tokens belong together: the reference link, the origin and the extremity. Position
      // alone tells the two ends apart. A token there that is no node reference is used up and
      // leaves its name as it was, normally empty, which the check after the loop rejects.
      linkName = ReferencedName(token.text, kLinkRef);
      // The two ends are the very next tokens, whatever they hold.
      for (std::u16string* end : {&originName, &extremityName}) {
        Token value;
        hr = in_.ReadToken(&value);
        if (FAILED(hr)) break;
        if (StartsWith(value.text, kNodeRef)) *end = ReferencedName(value.text, kNodeRef);
      }
    }
    if (FAILED(hr)) return hr;
  }
  // All four names are required, even when the sublink exists and knows its link and ends. A link
  // section, by contrast, gets by without named ends.
  if (name.empty() || linkName.empty() || originName.empty() || extremityName.empty()) {
    return E_FAIL;
  }
  ComPtr<IMireloSubLink> subLink;
  const HRESULT hr = FindOrCreate(kSubLinkType, kPendingLinks, name, &subLink);
  if (!subLink) return hr == S_FALSE ? S_OK : hr;
  ComPtr<IMireloLink> referenceLink;
  // What the sublink already has is fetched first, and the names from the text fill in just what
  // is missing, so importing does not move an existing sublink to other ends.
  subLink->get_ReferenceLink(referenceLink.Put());
  ComPtr<IMireloNode> origin, extremity;
  if (ComPtr<IMireloLinkBaseImpl> ends = subLink.As<IMireloLinkBaseImpl>()) {
    ends->get_ExtremityNodeImpl(extremity.Put());
    ends->get_OriginNodeImpl(origin.Put());
  }
  if (!referenceLink) referenceLink = ElementNamed<IMireloLink>(kLinkType, linkName);
  // An end is a node, else a node on link.
  for (auto [end, endName] : {std::pair{&origin, &originName}, {&extremity, &extremityName}}) {
    if (!*end) *end = ElementNamed<IMireloNode>(kNodeType, *endName);
    if (!*end) *end = ElementNamed<IMireloNode>(kNodeOnLinkType, *endName);
  }
  ComPtr<IMireloSubLinkImpl> attach = subLink.As<IMireloSubLinkImpl>();
  if (!attach) return E_FAIL;
  return attach->Attach(referenceLink.Get(), origin.Get(), 0, extremity.Get(), 0);
}

}  // namespace orvo
