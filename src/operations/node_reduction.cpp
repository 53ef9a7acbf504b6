/*
 * Takes one node out of a diagram while keeping its other links connected. Reduce gathers the
 * incident links and chooses by their number: none, one, or several, where ReduceThroughNode hands
 * the rest to the far end of the removed link. Throughout, the rule is told and the names are
 * recorded before the features concerned are deleted.
 */
#include "operations/node_reduction.h"

#include <cmath>
#include <limits>

#include "host/geometry/interfaces.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "operations/diagram_lookups.h"

namespace orvo {

namespace {

// Incident links of every direction.
constexpr LONG kAllIncidentLinks = 3;

// Copies the links into a vector first, so that later deletions and moves do not disturb a running
// enumeration. A failed query looks the same as a node without links.
std::vector<ComPtr<IMireloFeatureLink>> IncidentLinks(IMireloFeatureNode* node) {
  std::vector<ComPtr<IMireloFeatureLink>> links;
  ComPtr<IEnumMireloFeatureLink> found;
  if (FAILED(node->get_IncidentFeatureLinks(kAllIncidentLinks, found.Put())) || !found) {
    return links;
  }
  found->Reset();
  ComPtr<IMireloFeatureLink> link;
  while (found->Next(link.Put()) == S_OK && link) {
    links.push_back(link);
  }
  return links;
}

ComPtr<IMireloFeatureNode> OriginOf(IMireloFeatureLink* link) {
  ComPtr<IMireloFeatureNode> origin;
  link->get_OriginNode(origin.Put());
  return origin;
}

ComPtr<IMireloFeatureNode> ExtremityOf(IMireloFeatureLink* link) {
  ComPtr<IMireloFeatureNode> extremity;
  link->get_ExtremityNode(extremity.Put());
  return extremity;
}

bool IsOriginOf(IMireloFeatureNode* node, IMireloFeatureLink* link) {
  return IsSameFeature(OriginOf(link).Get(), node);
}

// The end of `link` that is not `node`: its origin, or its extremity when the
// origin is the node itself.
ComPtr<IMireloFeatureNode> FarEnd(IMireloFeatureLink* link, IMireloFeatureNode* node) {
  ComPtr<IMireloFeatureNode> origin = OriginOf(link);
  return IsSameFeature(origin.Get(), node) ? ExtremityOf(link) : origin;
}

bool HasEnd(IMireloFeatureLink* link, IMireloFeatureNode* node) {
  return IsSameFeature(OriginOf(link).Get(), node) || IsSameFeature(ExtremityOf(link).Get(), node);
}

// The straight distance between the points of the link's end nodes; the
// largest double when an end is missing or both are one node (one feature,
// even when handed out as two objects).
double EndDistance(IMireloFeatureLink* link) {
  constexpr double kFar = std::numeric_limits<double>::max();
  ComPtr<IMireloFeatureNode> originNode = OriginOf(link);
  ComPtr<IMireloFeatureNode> extremityNode = ExtremityOf(link);
  if (IsSameFeature(originNode.Get(), extremityNode.Get())) return kFar;
  ComPtr<IMireloFeatureNodeGeometry> origin = originNode.As<IMireloFeatureNodeGeometry>();
  ComPtr<IMireloFeatureNodeGeometry> extremity = extremityNode.As<IMireloFeatureNodeGeometry>();
  if (!origin || !extremity) return kFar;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (FAILED(origin->QueryCoords(&x1, &y1)) || FAILED(extremity->QueryCoords(&x2, &y2))) {
    return kFar;
  }
  return std::hypot(x2 - x1, y2 - y1);
}

// The shortest link; a later one wins a tie.
ComPtr<IMireloFeatureLink> Shortest(const std::vector<ComPtr<IMireloFeatureLink>>& links) {
  ComPtr<IMireloFeatureLink> shortest;
  double best = 0;
  for (const ComPtr<IMireloFeatureLink>& link : links) {
    const double distance = EndDistance(link.Get());
    // The first link is taken whatever its distance, so a list of links without usable ends still
    // yields one. With distances 5, 3 and 3 the third link wins.
    if (!shortest || distance <= best) {
      shortest = link;
      best = distance;
    }
  }
  return shortest;
}

}  // namespace

void NodeReduction::Reduce(IMireloFeatureNode* node, IMireloFeatureLink* given) {
  const Links links = IncidentLinks(node);
  if (links.empty()) {
    Record(node, nullptr);
    node->Delete();
    return;
  }
  if (links.size() == 1) {
    IMireloFeatureLink* link = links.front().Get();
    ComPtr<IMireloFeatureNode> farEnd = FarEnd(link, node);
    // A loop's far end is the node itself, so there is no survivor to tell the rule about.
    if (!IsSameFeature(farEnd.Get(), node)) {
      Tell(node, farEnd.Get());
      Tell(link, farEnd.Get());
    }
    Record(node, link);
    link->Delete();
    node->Delete();
    return;
  }
  // A given link that does not touch the node is ignored in favour of the shortest one.
  ComPtr<IMireloFeatureLink> removed =
      given && HasEnd(given, node) ? ComPtr<IMireloFeatureLink>(given) : Shortest(links);
  if (removed) ReduceThroughNode(node, links, removed.Get());
}

void NodeReduction::ReduceThroughNode(IMireloFeatureNode* node, const Links& links,
                                      IMireloFeatureLink* removed) {
  ComPtr<IMireloFeatureNode> survivor = FarEnd(removed, node);
  // Each remaining link is reported as replacing both the node and the removed link. With links A,
  // B and C and B removed, the rule hears node to A, B to A, node to C, B to C.
  for (const ComPtr<IMireloFeatureLink>& link : links) {
    if (IsSameObject(link.Get(), removed)) continue;
    Tell(node, link.Get());
    Tell(removed, link.Get());
  }
  if (IsSameFeature(survivor.Get(), node)) {
    // The removed link is a loop: no node takes the place of this one.
    Record(node, nullptr);
    for (const ComPtr<IMireloFeatureLink>& link : links)
      link->Delete();
    node->Delete();
    return;
  }
  Record(node, removed);
  for (const ComPtr<IMireloFeatureLink>& link : links) {
    if (!IsSameObject(link.Get(), removed)) MoveLink(node, link.Get(), removed, survivor.Get());
  }
  removed->Delete();
  node->Delete();
}

void NodeReduction::MoveLink(IMireloFeatureNode* node, IMireloFeatureLink* link,
                             IMireloFeatureLink* removed, IMireloFeatureNode* survivor) {
  ComPtr<IMireloFeatureNode> origin = OriginOf(link);
  // A loop on the node would have to move both ends, so it is dropped and the survivor reported in
  // its place.
  if (origin && IsSameFeature(origin.Get(), ExtremityOf(link).Get())) {
    Tell(link, survivor);
    link->Delete();
    return;
  }
  // Settled before the end is moved, because afterwards the link no longer shows which end was at
  // the node.
  const bool originMoved = IsSameFeature(origin.Get(), node);
  if (originMoved) {
    link->putref_OriginNode(survivor);
  } else {
    link->putref_ExtremityNode(survivor);
  }
  if (recording_) ExtendVertices(node, link, removed, originMoved);
}

void NodeReduction::ExtendVertices(IMireloFeatureNode* node, IMireloFeatureLink* moved,
                                   IMireloFeatureLink* removed, bool originMoved) {
  ComPtr<IMireloFeatureLinkGeometry> target =
      ComPtr<IMireloFeatureLink>(moved).As<IMireloFeatureLinkGeometry>();
  ComPtr<IMireloFeatureLinkGeometry> source =
      ComPtr<IMireloFeatureLink>(removed).As<IMireloFeatureLinkGeometry>();
  // Without geometry on both links the move stands, but no vertices are added.
  if (!target || !source) return;
  ComPtr<IGeometry> shape;
  node->get_ShapeCopy(shape.Put());
  ComPtr<IPoint> point = shape.As<IPoint>();
  LONG movedCount = 0;
  LONG removedCount = 0;
  target->get_VertexCount(&movedCount);
  source->get_VertexCount(&removedCount);
  // The moved link then runs from its fixed end through its old vertices,
  // the node's point and the removed link's vertices to the surviving node.
  const bool nodeStartsRemoved = IsOriginOf(node, removed);
  target->InsertVertex(originMoved ? 0 : movedCount, point.Get());
  for (LONG j = 0; j < removedCount; ++j) {
    ComPtr<IPoint> vertex;
    source->GetVertex(j, vertex.Put());
    LONG at = 0;
    // The node's point is already at 0. If the removed link starts at the node, inserting each
    // vertex at 0 reverses them: r0, r1 become r1, r0, point. Otherwise index j keeps their order:
    // r0, r1, point.
    if (originMoved) {
      at = nodeStartsRemoved ? 0 : j;
    } else {
      // With two old vertices the point sits at 2. A removed link starting at the node adds r0 at
      // 3 and r1 at 4; one ending there inserts each at 3, giving r1, r0, so that r0 lies next to
      // the survivor.
      at = nodeStartsRemoved ? movedCount + 1 + j : movedCount + 1;
    }
    target->InsertVertex(at, vertex.Get());
  }
}

void NodeReduction::Tell(IMireloFeature* removed, IMireloFeature* surviving) {
  // What the rule answers is not used.
  if (rule_) rule_->OnElementReplaced(removed, surviving);
}

void NodeReduction::Record(IMireloFeature* node, IMireloFeature* link) {
  if (!recording_) return;
  // Both lists grow together, so entries at the same index describe the same reduction, even when
  // no link was named.
  nodes_->push_back(NameOf(node));
  links_->push_back(link ? NameOf(link) : BString(u""));
}

}  // namespace orvo
