// How element changes travel: the kinds of change a diagram journals, the
// pending bits an element sets when it announces a change, and the change bits
// it sets when the change is applied (the column groups of its persistent row
// to be written at the next store).
#pragma once

#include <cstdint>

#include "com/types.h"

// The kind of a record of a diagram's change journal.
enum ChangeKind : ULONG {
  kShapeChanged = 0,
  kOriginChanged = 1,
  kExtremityChanged = 2,
  kRotationChanged = 3,
  kDistanceChanged = 4,
  kRootFlagChanged = 5,
  kEndFlagChanged = 6,
  kAssociationsChanged = 7,
  kRelationChanged = 8,
  kRelationTagChanged = 9,
  kAttributeValuesChanged = 10,
  kExtraValuesChanged = 11,
  kElementRemoved = 12,
  kPositionChanged = 13,
  kReferenceLinkChanged = 14,
  kElementCreated = 15,
};
inline constexpr ULONG kChangeKindCount = 16;

// ElementPendingFlags: one bit per announced change kind, set by the notify
// operation and cleared by its commit.
namespace pending {
inline constexpr ULONG kRemoved = 0x1;
inline constexpr ULONG kShape = 0x2;
inline constexpr ULONG kAssociations = 0x4;
inline constexpr ULONG kRelation = 0x8;
inline constexpr ULONG kRelationTag = 0x10;
inline constexpr ULONG kAttributeValues = 0x20;
inline constexpr ULONG kExtraValues = 0x40;
inline constexpr ULONG kPosition = 0x80;
inline constexpr ULONG kCreated = 0x100;
inline constexpr ULONG kRotation = 0x10000;
// The kinds' second and third bits: a node on link's distance, a link's
// extremity or a node's root flag; a link's origin or a node's end flag.
inline constexpr ULONG kSecond = 0x100000;
inline constexpr ULONG kThird = 0x200000;
inline constexpr ULONG kReferenceLink = 0x400000;
}  // namespace pending

// The pending bit of a journal record's kind; 0 for a kind outside the journal.
constexpr ULONG PendingBitOf(ULONG kind) {
  constexpr ULONG kBits[kChangeKindCount] = {
      pending::kShape,    pending::kThird,       pending::kSecond,          pending::kRotation,
      pending::kSecond,   pending::kSecond,      pending::kThird,           pending::kAssociations,
      pending::kRelation, pending::kRelationTag, pending::kAttributeValues, pending::kExtraValues,
      pending::kRemoved,  pending::kPosition,    pending::kReferenceLink,   pending::kCreated,
  };
  return kind < kChangeKindCount ? kBits[kind] : 0;
}

// ElementChangeFlags: the column groups of the persistent row changed since
// the last store.
namespace changed {
inline constexpr ULONG kNew = 0x1;  // every group
inline constexpr ULONG kShape = 0x2;
inline constexpr ULONG kAssociations = 0x4;
inline constexpr ULONG kRelationIds = 0x8;
inline constexpr ULONG kAttributeFields = 0x10;
inline constexpr ULONG kInitialProperties = 0x20;
inline constexpr ULONG kPosition = 0x80;
inline constexpr ULONG kInitialAndSubtype = 0x100;
inline constexpr ULONG kSourceIds = 0x200;
inline constexpr ULONG kRotation = 0x10000;
inline constexpr ULONG kSecondGroup = 0x100000;
inline constexpr ULONG kLinkOrigin = 0x200000;
inline constexpr ULONG kReferenceLink = 0x400000;
}  // namespace changed
