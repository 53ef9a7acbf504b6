// NodeReduction: the removal of one node from a diagram, with the link that
// goes with it, the links that hang on it moved to the node that takes its
// place, and the reduction rule told what replaced what.
//
// An isolated node just goes. An end node goes with its link. A node with two
// or more links goes with one of them (the link an event named, else the
// shortest), whose far end takes the others; a loop chosen that way takes all
// its node's links with it. When recording, each reduction adds the node's
// name and the removed link's name (or an empty text) to the two lists, and a
// moved link gains the node's point and the removed link's vertices, so that
// it keeps its drawn course.
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "components/reduction_rule.h"
#include "interfaces/features.h"
#include "operations/name_list.h"

namespace orvo {

class NodeReduction {
 public:
  // `rule` may be null; the lists are filled only when `recording`.
  NodeReduction(IReductionRuleReduction* rule, bool recording, NameList* nodes, NameList* links)
      : rule_(rule), recording_(recording), nodes_(nodes), links_(links) {}

  // Reduces `node`, with `given` as the link to remove when one of its ends
  // is the node. It may throw bad_alloc.
  void Reduce(IMireloFeatureNode* node, IMireloFeatureLink* given);

 private:
  using Links = std::vector<ComPtr<IMireloFeatureLink>>;

  void ReduceThroughNode(IMireloFeatureNode* node, const Links& links, IMireloFeatureLink* removed);
  // Moves the end of `link` at `node` to `survivor`, or removes a loop.
  void MoveLink(IMireloFeatureNode* node, IMireloFeatureLink* link, IMireloFeatureLink* removed,
                IMireloFeatureNode* survivor);
  void ExtendVertices(IMireloFeatureNode* node, IMireloFeatureLink* moved,
                      IMireloFeatureLink* removed, bool originMoved);
  void Tell(IMireloFeature* removed, IMireloFeature* surviving);
  void Record(IMireloFeature* node, IMireloFeature* link);

  IReductionRuleReduction* rule_;
  bool recording_;
  NameList* nodes_;
  NameList* links_;
};

}  // namespace orvo
