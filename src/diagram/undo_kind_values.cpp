// The undo records of the values one kind of element has: the position of a
// node on its link, one end of an edge, and a node's root or end flag. Each
// holds the element through the quiet side of its kind; an element of another
// kind gives a record without a target.
#include "diagram/undo_record.h"
#include "diagram/undo_record_makers.h"
#include "interfaces/elements.h"

namespace orvo {
namespace {

struct Position {
  double distance = 0;
  VARIANT_BOOL relative = VARIANT_FALSE;
};

struct DistanceAccess {
  using Target = IMireloNodeOnLinkImpl;
  using Value = Position;
  static constexpr const OLECHAR* kClassName = u"MireloDistanceOperation";

  Value Read(Target* node) const {
    Position position;
    node->GetPosition(&position.distance, &position.relative);
    return position;
  }
  void Write(Target* node, const Value& position) const {
    node->PutPosition(position.distance, position.relative);
  }
};

struct End {
  ComPtr<IMireloNode> node;
  LONG port = 0;
};

// Exactly VARIANT_TRUE: the origin; else the extremity.
struct ConnectionAccess {
  using Target = IMireloLinkBaseImpl;
  using Value = End;
  static constexpr const OLECHAR* kClassName = u"MireloConnectionOperation";
  VARIANT_BOOL origin;

  Value Read(Target* link) const {
    End end;
    origin == VARIANT_TRUE ? link->GetOriginImpl(end.node.Put(), &end.port)
                           : link->GetExtremityImpl(end.node.Put(), &end.port);
    return end;
  }
  void Write(Target* link, const Value& end) const {
    origin == VARIANT_TRUE ? link->SetOriginImpl(end.node.Get(), end.port)
                           : link->SetExtremityImpl(end.node.Get(), end.port);
  }
};

// Exactly VARIANT_TRUE: the root flag; else the end flag.
struct NodeFlagAccess {
  using Target = IMireloNodeImpl;
  using Value = VARIANT_BOOL;
  static constexpr const OLECHAR* kClassName = u"MireloNodeFlagOperation";
  VARIANT_BOOL root;

  Value Read(Target* node) const {
    VARIANT_BOOL flag = VARIANT_FALSE;
    root == VARIANT_TRUE ? node->get_RootFlag(&flag) : node->get_EndFlag(&flag);
    return flag;
  }
  void Write(Target* node, Value flag) const {
    root == VARIANT_TRUE ? node->put_RootFlag(flag) : node->put_EndFlag(flag);
  }
};

// The record of `access` on the element's side `Access::Target`, remembering
// what that side answers now; without that side, a record of no target.
template <class Access>
HRESULT MakeKindRecord(const UndoRecordRequest& request, Access access,
                       IMireloBasicOperation** made) {
  ComPtr<typename Access::Target> target;
  QueryInterfaceAs(request.element, &target);
  typename Access::Value saved{};
  if (target) saved = access.Read(target.Get());
  return HandSwapRecord(request, std::move(target), std::move(access), std::move(saved), made);
}

}  // namespace

HRESULT MakeDistanceRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  return MakeKindRecord(request, DistanceAccess{}, made);
}

HRESULT MakeConnectionRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  return MakeKindRecord(request, ConnectionAccess{request.which}, made);
}

HRESULT MakeNodeFlagRecord(const UndoRecordRequest& request, IMireloBasicOperation** made) {
  return MakeKindRecord(request, NodeFlagAccess{request.which}, made);
}

}  // namespace orvo
