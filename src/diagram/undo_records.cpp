#include "diagram/undo_records.h"

#include "com/com_ptr.h"
#include "com/system.h"

namespace orvo {
namespace {

// Nothing installed: no kind makes a record.
constexpr UndoRecordFactory kNoUndoRecords{};

}  // namespace

const UndoRecordFactory& CurrentUndoRecordFactory() {
  return InstalledTable<UndoRecordFactory>::Or(kNoUndoRecords);
}

ComPtr<IMireloBasicOperation> MakeUndoRecord(UndoRecordKind kind,
                                             const UndoRecordRequest& request) noexcept {
  ComPtr<IMireloBasicOperation> made;
  const UndoRecordFactory::Maker maker = CurrentUndoRecordFactory().makers[kind];
  if (!maker) return made;
  try {
    if (FAILED(maker(request, made.Put()))) made = nullptr;
  } catch (...) {
    _fpreset();
    made = nullptr;
  }
  return made;
}

}  // namespace orvo
