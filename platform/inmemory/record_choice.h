// RecordChoice: which records of an in-memory class a filter selects.
#pragma once

#include <vector>

#include "framework/wks_envelope.h"
#include "inmemory/record.h"

namespace inmemory {

struct RecordChoice {
  // Every record, in object-ID order; else the records of `oids`, in that order.
  bool all = true;
  std::vector<LONG> oids;
  // Only records whose shape's envelope meets this envelope.
  bool by_envelope = false;
  WKSEnvelope envelope{};

  // Whether the record passes the envelope test.
  bool Meets(const Record& record) const;
};

// The envelope of the record's shape; an empty one (NaN bounds) without shape.
HRESULT ShapeEnvelope(const Record& record, WKSEnvelope* envelope);

}  // namespace inmemory
