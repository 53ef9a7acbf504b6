/*
 * Keeps two tables per context pointer, one from object and value to a cell number and one from
 * that number to the cell, beside a table from displays to contexts. RegisterContext has to come
 * first, because AddCell and FindCell fail for a context without tables; AddCell then gives out
 * the number that the cell setters and getters take. In front of the tables sit borrowed pointers
 * to the last hit, so code that frees an entry must drop those pointers as well. No lock is taken
 * here.
 */
#include "diagram/symbology_cache.h"

#include <cmath>
#include <cstdint>

#include "com/system.h"
#include "interfaces/diagram.h"

namespace orvo {
namespace {

// What GetCellBounds reports beside E_FAIL when there is no such cell: a unit square centred on
// the origin. A cell that exists but was never given bounds reports zeros instead.
constexpr double kDefaultBounds[4] = {-0.5, -0.5, 0.5, 0.5};

// Runs `work`, turning an allocation failure into E_OUTOFMEMORY.
template <class Work>
HRESULT WithMemory(Work work) noexcept {
  // Whatever is thrown inside ends here, so no exception leaves through the HRESULT methods that
  // use this.
  try {
    return work();
  } catch (...) {
    _fpreset();
    return E_OUTOFMEMORY;
  }
}

// Turns a borrowed pointer into one the caller must release. Null is passed on as null, still with
// S_OK.
HRESULT CopyObject(IUnknown* object, IUnknown** out) {
  *out = object;
  if (object) object->AddRef();
  return S_OK;
}

}  // namespace

size_t DiagramSymbologyCache::ValueHash::operator()(double value) const {
  // Only a value inside the 64-bit range has a truncation.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Negated so that NaN, which fails both comparisons, returns here as well; the cast below is
  // undefined for it.
  if (!(value > -kLimit && value < kLimit)) return 0;
  const auto truncated = static_cast<int64_t>(value);
  // For example, 100.7 truncates to 100 and 100 >> 4 is 6. The values from 96 up to, but not
  // including, 112 share that hash and are told apart by the exact comparison.
  return static_cast<uint32_t>(truncated) >> 4;
}

// A negative index and one past the end both give null. Cells are held through unique_ptr, so a
// returned cell stays where it is when the vector grows.
DiagramSymbologyCache::Cell* DiagramSymbologyCache::ContextCells::At(LONG index) const {
  if (index < 0 || static_cast<size_t>(index) >= cells.size()) return nullptr;
  return cells[static_cast<size_t>(index)].get();
}

// The three tables are borrowed and must live as long as RemoveContext can be called; a null table
// is skipped there.
DiagramSymbologyCache::DiagramSymbologyCache(const ElementNameTable* nodes,
                                             const ElementNameTable* drawings,
                                             const ElementNameTable* nodesOnLinks)
    : nodes_(nodes), drawings_(drawings), nodesOnLinks_(nodesOnLinks) {}

DiagramSymbologyCache::~DiagramSymbologyCache() {
  Reset();
}

ULONGLONG DiagramSymbologyCache::KeyOf(IUnknown* context) {
  return static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(context));
}

// ---------------------------------------------------------------------------
// What is remembered

void DiagramSymbologyCache::ForgetSearch() {
  // These five describe one hit and have to go together: once the context matches, FindCell uses
  // the index and object pointers without checking them against the tables.
  searchContext_ = nullptr;
  searchIndex_ = nullptr;
  searchObject_ = nullptr;
  searchValue_ = 0.0;
  searchCell_ = -1;
}

void DiagramSymbologyCache::ForgetCells() {
  cellsContext_ = nullptr;
  rememberedCells_ = nullptr;
}

void DiagramSymbologyCache::ForgetDisplay() {
  display_ = nullptr;
  displayContext_ = nullptr;
}

void DiagramSymbologyCache::ForgetContext(IUnknown* context) {
  // The three memories are filled by different calls and may hold different contexts, so each is
  // tested by itself.
  if (displayContext_.Get() == context) ForgetDisplay();
  if (searchContext_ == context) ForgetSearch();
  if (cellsContext_ == context) ForgetCells();
}

void DiagramSymbologyCache::RememberCell(IUnknown* context, ContextIndex* index,
                                         ObjectCells* object, double value, ULONG cell) {
  // The index and object pointers are borrowed from the tables. They survive a rehash, because the
  // maps own the structures through unique_ptr, but not the erasing of their entry.
  searchContext_ = context;
  searchIndex_ = index;
  searchObject_ = object;
  searchValue_ = value;
  searchCell_ = static_cast<LONG>(cell);
}

DiagramSymbologyCache::ContextCells* DiagramSymbologyCache::CellsOf(IUnknown* context) {
  if (!context) return nullptr;
  // A miss is remembered as null, and null counts as nothing remembered, so a context that was
  // unknown is searched for again on the next call and found once it has been registered.
  if (context != cellsContext_ || !rememberedCells_) {
    const auto found = cells_.find(context);
    cellsContext_ = context;
    rememberedCells_ = found == cells_.end() ? nullptr : found->second.get();
  }
  return rememberedCells_;
}

DiagramSymbologyCache::Cell* DiagramSymbologyCache::CellOf(IUnknown* context, LONG index) {
  ContextCells* cells = CellsOf(context);
  return cells ? cells->At(index) : nullptr;
}

// ---------------------------------------------------------------------------
// Contexts and displays

HRESULT DiagramSymbologyCache::RemoveContext(IUnknown* context) {
  // The remembered pointers lead into the structures freed below, so they go first. Mappings in
  // displays_ stay, which means GetKeyObject can still answer this context for its display
  // afterwards.
  ForgetContext(context);
  // Taken out before they are freed: the objects released on the way may call back.
  std::unique_ptr<ContextIndex> index;
  if (const auto found = indexes_.find(context); found != indexes_.end()) {
    index = std::move(found->second);
    indexes_.erase(found);
  }
  std::unique_ptr<ContextCells> cells;
  if (const auto found = cells_.find(context); found != cells_.end()) {
    cells = std::move(found->second);
    cells_.erase(found);
  }
  index.reset();
  cells.reset();
  // The numbers that elements keep under this key would now lead to freed cells. This step and
  // S_OK are reached for an unknown context too.
  const ULONGLONG key = KeyOf(context);
  for (const ElementNameTable* table : {nodes_, drawings_, nodesOnLinks_}) {
    if (table) table->RemoveSymbolFromAll(key);
  }
  return S_OK;
}

// Drops the mapping of one display and leaves the cells of its context in place. Registering the
// same context again without a reset finds those cells as they were.
HRESULT DiagramSymbologyCache::RemoveKey(IUnknown* display) {
  const auto found = displays_.find(display);
  if (found == displays_.end()) return S_FALSE;
  Mapping mapping = std::move(found->second);
  displays_.erase(found);
  // Done whichever display was remembered, so an unregistered display gets a null context from
  // GetKeyObject until another one is looked up or registered.
  ForgetDisplay();
  if (searchContext_ == mapping.context.Get()) ForgetSearch();
  if (cellsContext_ == mapping.context.Get()) ForgetCells();
  return S_OK;  // the display and its context are released with `mapping`
}

HRESULT DiagramSymbologyCache::RegisterContext(IUnknown* display, IUnknown* context,
                                               VARIANT_BOOL reset) {
  // This comes before the null checks, so a reset with a null display still empties the context
  // and then returns E_FAIL. The test is for VARIANT_TRUE, which is -1; a caller passing 1 gets no
  // reset.
  if (reset == VARIANT_TRUE) RemoveContext(context);
  if (!display || !context) return E_FAIL;
  HRESULT hr = WithMemory([&] {
    // A display that is already registered is moved to the new context; the cells of its former
    // context are not touched.
    Mapping& mapping = displays_[display];
    mapping.display.Assign(display);
    mapping.context.Assign(context);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // Several displays may share a context. The tables are made on its first registration, and later
  // ones keep the cells and the numbering.
  if (cells_.find(context) == cells_.end()) {
    hr = WithMemory([&] {
      auto index = std::make_unique<ContextIndex>();
      auto cells = std::make_unique<ContextCells>();
      indexes_.reserve(indexes_.size() + 1);
      cells_.reserve(cells_.size() + 1);
      // Both tables have room now: the two entries go in together or not at all.
      indexes_[context] = std::move(index);
      cells_[context] = std::move(cells);
      return S_OK;
    });
    if (FAILED(hr)) {
      // Takes back the mapping made above. An earlier mapping of this display has been overwritten
      // by then, so it is lost as well.
      RemoveKey(display);
      return hr;
    }
  }
  ForgetSearch();
  ForgetCells();
  // The new pair becomes the last display looked up, so GetKeyObject answers it without a search.
  display_.Assign(display);
  displayContext_.Assign(context);
  return S_OK;
}

HRESULT DiagramSymbologyCache::GetKeyObject(IUnknown* display, IUnknown** context) {
  if (!context) return E_POINTER;
  *context = nullptr;
  // A display that is not found leaves the remembered pair as it is. With nothing remembered the
  // answer is null and S_OK, so a caller has to test the pointer and not just the result.
  if (display != display_.Get() && !IsSameObject(display, display_.Get())) {
    const auto found = displays_.find(display);
    if (found != displays_.end()) {
      display_ = found->second.display;
      displayContext_ = found->second.context;
    }
  }
  return CopyObject(displayContext_.Get(), context);
}

// ---------------------------------------------------------------------------
// Cells

HRESULT DiagramSymbologyCache::FindCell(IUnknown* context, IUnknown* object, double value,
                                        LONG* cell) {
  if (!cell) return E_POINTER;
  *cell = -1;
  if (!context) return E_FAIL;
  ContextIndex* index = nullptr;
  ObjectCells* cells = nullptr;
  ULONG found = 0;
  bool hit = false;
  const auto lookUp = [&](ObjectCells* in) {
    if (!in) return false;
    const auto entry = in->values.find(value);
    if (entry == in->values.end()) return false;
    found = entry->second;
    return true;
  };
  const auto objectCellsOf = [&](ContextIndex* in) -> ObjectCells* {
    const auto entry = in->objects.find(object);
    return entry == in->objects.end() ? nullptr : entry->second.get();
  };
  // Three cases, by how much of the last hit still applies. Another context starts from the
  // tables; the same context with another object searches that context's objects; the same object
  // searches its values, or nothing when the value is equal too. Asking twice in a row for the
  // same object and 2.5 searches no table the second time.
  if (context != searchContext_ || !searchIndex_) {
    const auto entry = indexes_.find(context);
    if (entry == indexes_.end()) return E_FAIL;
    index = entry->second.get();
    cells = objectCellsOf(index);
    hit = lookUp(cells);
  } else if (!searchObject_ ||
             (object != searchObject_->object.Get() &&
              !IsSameObject(object, searchObject_->object.Get()))) {
    index = searchIndex_;
    cells = objectCellsOf(index);
    hit = lookUp(cells);
  } else {
    index = searchIndex_;
    cells = searchObject_;
    // NaN is unequal to itself, so a NaN that AddCell has just remembered does not match here and
    // is not found in the table either.
    if (value == searchValue_ && searchCell_ >= 0) {
      found = static_cast<ULONG>(searchCell_);
      hit = true;
    } else {
      hit = lookUp(cells);
    }
  }
  // A number of 2^31 or more would turn negative as a LONG and look like the -1 that means no
  // cell. A miss leaves the last hit remembered.
  if (!hit || static_cast<LONG>(found) < 0) return E_FAIL;
  RememberCell(context, index, cells, value, found);
  *cell = static_cast<LONG>(found);
  return S_OK;
}

// Gives out numbers in the order 0, 1, 2 within a context. Adding an object and value a second
// time takes a new cell and points the index at it; the earlier cell can still be reached by its
// number.
HRESULT DiagramSymbologyCache::AddCell(IUnknown* context, IUnknown* object, double value,
                                       ULONG* cell) {
  if (!cell) return E_POINTER;
  *cell = 0;
  if (!context) return E_FAIL;
  const auto indexEntry = indexes_.find(context);
  const auto cellsEntry = cells_.find(context);
  if (indexEntry == indexes_.end() || cellsEntry == cells_.end()) return E_FAIL;
  ContextIndex* index = indexEntry->second.get();
  ContextCells* cells = cellsEntry->second.get();
  cellsContext_ = context;
  rememberedCells_ = cells;
  const ULONG next = index->nextIndex;
  // The next number must be an existing place or the one just behind the last. With a larger gap,
  // push_back would put the cell at another index than the number returned.
  if (cells->cells.size() < next) return E_FAIL;
  ObjectCells* objectCells = nullptr;
  const HRESULT hr = WithMemory([&] {
    // Everything that can fail comes before anything changes.
    std::unique_ptr<Cell> fresh;
    if (cells->cells.size() == next) {
      fresh = std::make_unique<Cell>();
      cells->cells.reserve(cells->cells.size() + 1);
    }
    auto entry = index->objects.find(object);
    std::unique_ptr<ObjectCells> made;
    if (entry == index->objects.end()) {
      made = std::make_unique<ObjectCells>();
      made->object.Assign(object);
      index->objects.reserve(index->objects.size() + 1);
    }
    // The iterator is used when the object was already known. For a new object the reserve above
    // may have rehashed the map and made the iterator invalid.
    ObjectCells* target = made ? made.get() : entry->second.get();
    // A NaN is never found: it keeps no entry, but takes its cell all the same.
    if (!std::isnan(value)) {
      target->values.reserve(target->values.size() + 1);
      target->values[value] = next;
    }
    if (made) index->objects.emplace(object, std::move(made));
    if (fresh) cells->cells.push_back(std::move(fresh));
    objectCells = target;
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // Advanced after everything has succeeded, so a failed call leaves its number for the next one.
  index->nextIndex = next + 1;
  RememberCell(context, index, objectCells, value, next);
  *cell = next;
  return S_OK;
}

HRESULT DiagramSymbologyCache::SetCellBounds(IUnknown* context, LONG cell, double bound0,
                                             double bound1, double bound2, double bound3) {
  Cell* target = CellOf(context, cell);
  if (!target) return E_FAIL;
  target->bounds[0] = bound0;
  target->bounds[1] = bound1;
  target->bounds[2] = bound2;
  target->bounds[3] = bound3;
  return S_OK;
}

HRESULT DiagramSymbologyCache::GetCellBounds(IUnknown* context, LONG cell, double* bound0,
                                             double* bound1, double* bound2, double* bound3,
                                             IUnknown** entryObject) {
  if (!bound0 || !bound1 || !bound2 || !bound3 || !entryObject) return E_POINTER;
  double* outs[4] = {bound0, bound1, bound2, bound3};
  for (int i = 0; i < 4; ++i)
    *outs[i] = kDefaultBounds[i];
  *entryObject = nullptr;
  Cell* target = CellOf(context, cell);
  if (!target) return E_FAIL;
  for (int i = 0; i < 4; ++i)
    *outs[i] = target->bounds[i];
  // CellOf has just made the tables of this context the remembered ones and found a cell in them,
  // so the pointer is not null here.
  return CopyObject(rememberedCells_->entryObject.Get(), entryObject);
}

HRESULT DiagramSymbologyCache::GetCellValue(IUnknown* context, LONG cell, ULONG* portCount) {
  if (!portCount) return E_POINTER;
  *portCount = 0;
  Cell* target = CellOf(context, cell);
  if (!target) return E_FAIL;
  // This is the highest port number set so far, not how many were set: a cell given only port 3
  // answers 3.
  if (target->ports) *portCount = static_cast<ULONG>(target->ports->size());
  return S_OK;
}

HRESULT DiagramSymbologyCache::SetPortOffset(IUnknown* context, LONG cell, LONG port, double dx,
                                             double dy) {
  // A port number beyond the bound would have the list padded to its size.
  if (port < 1 || port > kMaxSymbolPort) return E_INVALIDARG;
  Cell* target = CellOf(context, cell);
  if (!target) return E_FAIL;
  return WithMemory([&] {
    if (!target->ports) target->ports = std::make_unique<Vector<std::optional<PortOffset>>>();
    auto& ports = *target->ports;
    // Ports count from 1 and places from 0. Setting port 3 first makes a list of three places
    // whose first two are empty, and GetPortOffset answers S_FALSE for those.
    const auto place = static_cast<size_t>(port - 1);
    if (ports.size() <= place) ports.resize(place + 1);
    ports[place] = PortOffset{dx, dy};
    return S_OK;
  });
}

HRESULT DiagramSymbologyCache::GetPortOffset(IUnknown* context, LONG cell, LONG port, double* dx,
                                             double* dy, IUnknown** entryObject) {
  if (!dx || !dy || !entryObject) return E_POINTER;
  *dx = 0.0;
  *dy = 0.0;
  *entryObject = nullptr;
  Cell* target = CellOf(context, cell);
  // E_FAIL means no cell or no port list at all, while S_FALSE below means that this one port has
  // no offset. The offsets are zero in both cases.
  if (!target || !target->ports) return E_FAIL;
  const auto& ports = *target->ports;
  if (port < 1 || static_cast<size_t>(port) > ports.size()) return S_FALSE;
  const std::optional<PortOffset>& offset = ports[static_cast<size_t>(port - 1)];
  if (!offset) return S_FALSE;
  *dx = offset->dx;
  *dy = offset->dy;
  return CopyObject(rememberedCells_->entryObject.Get(), entryObject);
}

HRESULT DiagramSymbologyCache::PutEntryObject(IUnknown* context, IUnknown* object) {
  ContextCells* cells = CellsOf(context);
  if (!cells) return E_FAIL;
  // A null object is accepted and takes the place of the earlier one.
  if (cells->entryObject.Get() != object) cells->entryObject.Assign(object);
  return S_OK;
}

HRESULT DiagramSymbologyCache::Reset() {
  ForgetDisplay();
  ForgetSearch();
  ForgetCells();
  // Moved out first: the objects released as they go may call back.
  auto cells = std::move(cells_);
  auto indexes = std::move(indexes_);
  auto displays = std::move(displays_);
  // A moved-from map may still hold something, so the members are emptied explicitly before the
  // first release can call back into the cache.
  cells_.clear();
  indexes_.clear();
  displays_.clear();
  cells.clear();
  indexes.clear();
  displays.clear();
  return S_OK;
}

}  // namespace orvo
