/*
 * Makes an undo record by running the maker its kind selects in the installed table, or in the
 * library's when none is installed, with a missing maker, a failed result and an exception all
 * ending as null.
 */
#include "diagram/undo_records.h"

#include "com/com_ptr.h"
#include "com/system.h"
#include "diagram/undo_record_makers.h"

namespace orvo {
namespace {

// In the order of UndoRecordKind.
constexpr UndoRecordFactory kLibraryUndoRecords{{
    &MakeShapeRecord,
    &MakeConnectionRecord,
    &MakeRotationRecord,
    &MakeDistanceRecord,
    &MakeNodeFlagRecord,
    &MakeAssociationsRecord,
    &MakeRelationsRecord,
    &MakeUserDataRecord,
    &MakeRemoveRecord,
    &MakeCreateRecord,
    &MakeFieldRecord,
}};

}  // namespace

const UndoRecordFactory& LibraryUndoRecordFactory() {
  return kLibraryUndoRecords;
}

const UndoRecordFactory& CurrentUndoRecordFactory() {
  return InstalledTable<UndoRecordFactory>::Or(kLibraryUndoRecords);
}

ComPtr<IMireloBasicOperation> MakeUndoRecord(UndoRecordKind kind,
                                             const UndoRecordRequest& request) noexcept {
  ComPtr<IMireloBasicOperation> made;
  // The kind must lie below kUndoRecordKindCount; kNoUndoRecord equals that count and has no slot.
  const UndoRecordFactory::Maker maker = CurrentUndoRecordFactory().makers[kind];
  if (!maker) return made;
  try {
    if (FAILED(maker(request, made.Put()))) made = nullptr;
  } catch (...) {
    // A throw may have left the floating-point state altered.
    _fpreset();
    made = nullptr;
  }
  return made;
}

}  // namespace orvo
