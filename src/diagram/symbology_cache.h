// DiagramSymbologyCache: the measurements of drawn symbols that outside drawing
// components keep in a diagram for its elements.
//
// Per symbology context (an outside object, compared by pointer) the cache
// keeps numbered cells, each with the four bounds of a symbol and the offsets
// of its ports, an entry object handed out with them, and an index from
// (object, value) to a cell. It also maps each display to its context. The
// diagram forwards the first eleven operations of IMireloDiagramSymbologyImpl
// here and answers the twelfth from the cells (PutEntryObject).
//
// The cache remembers its last lookups (the context of the last cell search,
// the last cell found or added, the last display looked up), which shape some
// answers: FindCell with another interface of the object last found finds its
// cells, and GetKeyObject of a display that is not registered answers the
// context handed out last. Whatever it remembers is forgotten together with
// the context or display it belongs to, and a null context finds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "com/com_ptr.h"
#include "diagram/element_name_table.h"
#include "frame/process_heap.h"

namespace orvo {

class DiagramSymbologyCache {
 public:
  // The elements of these tables are told when a context goes.
  DiagramSymbologyCache(const ElementNameTable* nodes, const ElementNameTable* drawings,
                        const ElementNameTable* nodesOnLinks);
  ~DiagramSymbologyCache();
  DiagramSymbologyCache(const DiagramSymbologyCache&) = delete;
  DiagramSymbologyCache& operator=(const DiagramSymbologyCache&) = delete;

  // IMireloDiagramSymbologyImpl (interfaces/diagram.h), slots 1 to 11.
  HRESULT RemoveContext(IUnknown* context);
  HRESULT RemoveKey(IUnknown* display);
  HRESULT RegisterContext(IUnknown* display, IUnknown* context, VARIANT_BOOL reset);
  HRESULT GetKeyObject(IUnknown* display, IUnknown** context);
  HRESULT FindCell(IUnknown* context, IUnknown* object, double value, LONG* cell);
  HRESULT AddCell(IUnknown* context, IUnknown* object, double value, ULONG* cell);
  HRESULT SetCellBounds(IUnknown* context, LONG cell, double bound0, double bound1, double bound2,
                        double bound3);
  HRESULT GetCellBounds(IUnknown* context, LONG cell, double* bound0, double* bound1,
                        double* bound2, double* bound3, IUnknown** entryObject);
  HRESULT GetCellValue(IUnknown* context, LONG cell, ULONG* portCount);
  HRESULT SetPortOffset(IUnknown* context, LONG cell, LONG port, double dx, double dy);
  HRESULT GetPortOffset(IUnknown* context, LONG cell, LONG port, double* dx, double* dy,
                        IUnknown** entryObject);
  // Slot 12: the context's entry object (E_FAIL for a context not registered).
  HRESULT PutEntryObject(IUnknown* context, IUnknown* object);

  // Empties every table and forgets what was remembered; the elements are not
  // told (the diagram lets go of them at the same time).
  HRESULT Reset();

  // The key an element keeps its cell of `context` under.
  static ULONGLONG KeyOf(IUnknown* context);

 private:
  template <class T>
  using Vector = std::vector<T, HeapAllocator<T>>;
  template <class K, class V, class H = std::hash<K>, class E = std::equal_to<K>>
  using Map = std::unordered_map<K, V, H, E, HeapAllocator<std::pair<const K, V>>>;

  struct PortOffset {
    double dx;
    double dy;
  };
  struct Cell {
    double bounds[4] = {0.0, 0.0, 0.0, 0.0};
    // Made on the first port set; entries may be empty.
    std::unique_ptr<Vector<std::optional<PortOffset>>> ports;
  };
  struct ContextCells {
    ComPtr<IUnknown> entryObject;
    Vector<std::unique_ptr<Cell>> cells;
    Cell* At(LONG index) const;
  };
  // A value's hash: its truncation to 64 bits, taken as 32 bits and shifted
  // right by 4; a value that has no truncation (NaN, infinite or out of the
  // 64-bit range) hashes as 0. Values compare exactly, so NaN is never found.
  struct ValueHash {
    size_t operator()(double value) const;
  };
  using CellIndexTable = Map<double, ULONG, ValueHash>;
  struct ObjectCells {
    ComPtr<IUnknown> object;
    CellIndexTable values;
  };
  struct ContextIndex {
    ULONG nextIndex = 0;
    Map<IUnknown*, std::unique_ptr<ObjectCells>> objects;
  };
  struct Mapping {
    ComPtr<IUnknown> display;
    ComPtr<IUnknown> context;
  };

  // The cells of `context`, from what is remembered or from the table, which
  // becomes what is remembered; null for a null or unregistered context.
  ContextCells* CellsOf(IUnknown* context);
  // The cell of an index in `context`; null when there is none.
  Cell* CellOf(IUnknown* context, LONG index);
  // What is remembered of the last cell search or addition, and of the last
  // cells lookup, each forgotten with its context.
  void ForgetSearch();
  void ForgetCells();
  void ForgetDisplay();
  // Forgets what is remembered of `context`, in every lookup.
  void ForgetContext(IUnknown* context);
  // A hit of FindCell or AddCell, remembered.
  void RememberCell(IUnknown* context, ContextIndex* index, ObjectCells* object, double value,
                    ULONG cell);

  const ElementNameTable* nodes_;
  const ElementNameTable* drawings_;
  const ElementNameTable* nodesOnLinks_;

  Map<IUnknown*, std::unique_ptr<ContextCells>> cells_;
  Map<IUnknown*, std::unique_ptr<ContextIndex>> indexes_;
  Map<IUnknown*, Mapping> displays_;

  IUnknown* cellsContext_ = nullptr;
  ContextCells* rememberedCells_ = nullptr;

  IUnknown* searchContext_ = nullptr;
  ContextIndex* searchIndex_ = nullptr;
  ObjectCells* searchObject_ = nullptr;
  double searchValue_ = 0.0;
  LONG searchCell_ = -1;

  ComPtr<IUnknown> display_;
  ComPtr<IUnknown> displayContext_;
};

}  // namespace orvo
