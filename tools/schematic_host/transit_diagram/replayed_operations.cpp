/*
 * Replays one removal and one reduction on a stored diagram, then reopens it to see whether the
 * kept operations rebuild the same element counts. ReplayOperations drives it: it finds or makes
 * the template and the stored diagram, then calls WithOpenDiagram twice, first around
 * ReplayAndSave and then around a count. The second opening needs the first one saved and closed,
 * since it reads back what was stored. Results, step texts and the name of the failing step gather
 * in the caller's ReplayReport, while HRESULTs carry the failure itself back through the helpers.
 */
#include "replayed_operations.h"

#include <algorithm>

#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_containers.h"
#include "interfaces/diagram.h"
#include "interfaces/element_types.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/operations.h"
#include "query_template.h"
#include "storage/interfaces.h"
#include "transit_diagram.h"

namespace host::transit_diagram {
namespace {

// How many stations, first by name, the reduce operation reduces.
constexpr size_t kReducedStations = 3;
// The load that builds the elements and applies the kept operations.
constexpr LONG kReplayingLoad = 5;

// The first column of each query is NAME, and each field an attribute reads must also be among the
// selected columns. A line's FROM_STATION and TO_STATION hold station names, so a line with "A"
// and "B" there joins the elements named "A" and "B". The stations are the one node class here, so
// MakeQueryTemplate makes them the default node class.
constexpr QueryClassDefinition kReplayedClasses[] = {
    {u"ReplayedStations", orvoSchematicNodeType, u"SELECT NAME, LON, LAT FROM stations",
     {{u"InitialXPosition", u"LON"}, {u"InitialYPosition", u"LAT"}}},
    {u"ReplayedLines", orvoSchematicLinkType, u"SELECT NAME, FROM_STATION, TO_STATION FROM lines",
     {{u"OriginNode", u"FROM_STATION"}, {u"ExtremityNode", u"TO_STATION"}}},
};

std::string Utf8(std::u16string_view text) {
  return com::Utf16ToUtf8(text);
}

HRESULT FindOrMakeTemplate(ISchematicDataset* dataset, ComPtr<ISchematicDiagramClass>* found,
                           ReplayReport* report) {
  ComPtr<ISchematicDiagramClassContainer> templates =
      ComPtr<ISchematicDataset>(dataset).As<ISchematicDiagramClassContainer>();
  if (!templates) return E_NOINTERFACE;
  // The returned pointer decides between found and made; the call's own result is not consulted.
  templates->GetSchematicDiagramClass(BString(kReplayedTemplateName).Get(), found->Put());
  const std::string name = Utf8(kReplayedTemplateName);
  if (*found) {
    report->steps.push_back("found the template " + name);
    return S_OK;
  }
  const HRESULT hr = MakeQueryTemplate(dataset, kReplayedTemplateName, kReplayedClasses, found);
  if (SUCCEEDED(hr)) {
    report->steps.push_back("made the template " + name +
                            " whose classes are built from their queries at every load");
  }
  return hr;
}

// A type whose features can't be listed counts as 0, so a failure here does not end the run.
ElementCounts CountsOf(IMireloDiagram* diagram) {
  ElementCounts counts;
  for (LONG type : {orvoSchematicNodeType, orvoSchematicLinkType}) {
    ComPtr<IEnumMireloFeature> features;
    LONG count = 0;
    if (SUCCEEDED(diagram->GetFeaturesByType(type, features.Put())) && features) {
      features->get_Count(&count);
    }
    (type == orvoSchematicNodeType ? counts.nodes : counts.links) = count;
  }
  return counts;
}

// The names of the diagram's features of that type, in order.
std::vector<BString> SortedNames(IMireloDiagram* diagram, LONG type) {
  // The names are sorted because the picks made from them should not depend on the enumeration
  // order. The comparison goes character by character, so "S10" comes before "S2". A failed
  // listing gives an empty list.
  std::vector<BString> names;
  ComPtr<IEnumMireloFeature> features;
  if (FAILED(diagram->GetFeaturesByType(type, features.Put())) || !features) return names;
  ComPtr<IMireloFeature> feature;
  while (features->Next(feature.Put()) == S_OK && feature) {
    feature->get_Name(names.emplace_back().Put());
  }
  std::sort(names.begin(), names.end(),
            [](const BString& a, const BString& b) { return a.View() < b.View(); });
  return names;
}

// Goes through the diagram's implementation interface; both callers test the result for null,
// which they get when the diagram offers no container.
ComPtr<IStoredOperationContainer> KeptOperations(IMireloDiagram* diagram) {
  ComPtr<IMireloDiagramImpl> impl = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>();
  ComPtr<IUnknown> held;
  if (impl) impl->get_StoredOperations(held.Put());
  return held.As<IStoredOperationContainer>();
}

// The operations an earlier run kept go, so that each run replays its own.
HRESULT ForgetKeptOperations(IMireloDiagram* diagram) {
  ComPtr<IStoredOperationContainer> operations = KeptOperations(diagram);
  if (!operations) return E_FAIL;
  // The operations are collected first and removed afterwards, so that the container doesn't
  // change while it is being enumerated. The vector's references keep them alive in between.
  std::vector<ComPtr<ISchematicStoredOperation>> kept;
  operations->Reset();
  ComPtr<ISchematicStoredOperation> operation;
  while (operations->Next(operation.Put()) == S_OK && operation)
    kept.push_back(operation);
  HRESULT hr = S_OK;
  // After the first failed removal the rest are left in place and that failure is returned.
  for (const ComPtr<ISchematicStoredOperation>& each : kept) {
    if (SUCCEEDED(hr)) hr = operations->Remove(each.Get());
  }
  return hr;
}

// Creates the operation in process, hands it the names as one string array and replays it on the
// open diagram. Each stage runs only if the ones before it succeeded, so the first failure is the
// one returned.
HRESULT Replay(const CLSID& clsid, const std::vector<BString>& names, IMireloDiagram* diagram) {
  ComPtr<IMireloReplayableOperation> operation;
  HRESULT hr = QvCreateInstance(clsid, &operation, CLSCTX_INPROC_SERVER);
  Variant list;
  if (SUCCEEDED(hr)) hr = TextList(names, &list);
  if (SUCCEEDED(hr)) hr = operation->put_ElementNames(list.GetAddress());
  if (SUCCEEDED(hr)) hr = operation->Replay(diagram);
  return hr;
}

std::string Joined(const std::vector<BString>& names) {
  std::string text;
  for (const BString& name : names)
    text += (text.empty() ? "" : ", ") + Utf8(name.View());
  return text;
}

std::string Text(const ElementCounts& counts) {
  return std::to_string(counts.nodes) + " stations and " + std::to_string(counts.links) + " lines";
}

// Runs one step; on failure, names it in the report.
bool Step(HRESULT hr, const std::string& done, const std::string& attempt, ReplayReport* report) {
  if (FAILED(hr)) {
    report->failedStep = attempt;
    return false;
  }
  // An empty `done` marks a step that is worth naming when it fails but not worth a line when it
  // succeeds.
  if (!done.empty()) report->steps.push_back(done);
  return true;
}

HRESULT Close(ComPtr<IMireloDiagram>* diagram) {
  ComPtr<IMireloDiagramImpl> impl = diagram->As<IMireloDiagramImpl>();
  // The reference is dropped even when Detach fails, so the caller can't go on using a diagram it
  // tried to close.
  const HRESULT hr = impl ? impl->Detach() : E_NOINTERFACE;
  *diagram = nullptr;
  return hr;
}

// Opens the diagram, runs `work` on it and closes it again whatever the work
// answered, so that no failure leaves it open in its template. The work's
// failure comes first, then the close's.
template <class Work>
HRESULT WithOpenDiagram(ISchematicDiagramClass* diagramClass, LONG loadMode,
                        const std::string& opening, ReplayReport* report, Work work) {
  ComPtr<IMireloDiagram> diagram;
  HRESULT hr = OpenTransitDiagram(diagramClass, kReplayedDiagramName, &diagram, loadMode);
  // A success without a diagram is turned into a failure here, because `work` uses the pointer
  // without testing it.
  if (SUCCEEDED(hr) && !diagram) hr = E_FAIL;
  if (!Step(hr, "", opening, report)) return hr;
  hr = work(diagram.Get());
  const HRESULT closed = Close(&diagram);
  // The work has named its own failed step by now; returning before the Step below keeps a close
  // failure from overwriting that name.
  if (FAILED(hr)) return hr;
  return Step(closed, "", "close the diagram", report) ? S_OK : closed;
}

// The removal and the reduction replayed on the diagram as it was saved, and
// the diagram saved with the operations it keeps.
HRESULT ReplayAndSave(IMireloDiagram* diagram, ReplayReport* report) {
  const std::string diagramName = Utf8(kReplayedDiagramName);
  report->opened = CountsOf(diagram);
  report->steps.push_back("opened the diagram " + diagramName + " with " + Text(report->opened));
  HRESULT hr = S_OK;
  // Assigning to hr inside the argument lets Step judge the result while the caller still has it
  // to return. Old operations must go before the replays, or the count of kept ones would include
  // them.
  if (!Step(hr = ForgetKeptOperations(diagram), "", "forget the operations of the last run",
            report)) {
    return hr;
  }
  // Both name lists are taken before anything is replayed, so they describe the diagram as it was
  // opened. The min keeps resize from growing a list with empty names: two stations give min(2, 3)
  // = 2, and a diagram without lines gives an empty removal list.
  std::vector<BString> removed = SortedNames(diagram, orvoSchematicLinkType);
  removed.resize(std::min<size_t>(removed.size(), 1));
  std::vector<BString> reduced = SortedNames(diagram, orvoSchematicNodeType);
  reduced.resize(std::min(reduced.size(), kReducedStations));
  // The || stops at the first failure, so the reduction isn't tried after a failed removal.
  if (!Step(hr = Replay(CLSID_MireloReplayableRemoveOperation, removed, diagram),
            "replayed the removal of " + Joined(removed), "replay a removal", report) ||
      !Step(hr = Replay(CLSID_MireloReplayableReduceOperation, reduced, diagram),
            "replayed the reduction of " + Joined(reduced), "replay a reduction", report)) {
    return hr;
  }
  // Counted after both replays, as the figures the second opening is compared with.
  report->replayed = CountsOf(diagram);
  if (ComPtr<IStoredOperationContainer> kept = KeptOperations(diagram)) {
    LONG count = 0;
    kept->get_Count(&count);
    report->storedOperations = count;
  }
  report->steps.push_back("the diagram has " + Text(report->replayed) + " and keeps " +
                          std::to_string(report->storedOperations) + " operations");
  // Step's answer isn't needed, as hr is returned either way and a failure is already in the
  // report.
  Step(hr = diagram->Save(nullptr), "saved the diagram " + diagramName, "save the diagram",
       report);
  return hr;
}

}  // namespace

HRESULT ReplayOperations(ISchematicDataset* dataset, ReplayReport* report) {
  ComPtr<ISchematicDiagramClass> diagramClass;
  HRESULT hr = FindOrMakeTemplate(dataset, &diagramClass, report);
  const std::string diagramName = Utf8(kReplayedDiagramName);
  if (!Step(hr, "", "prepare the template " + Utf8(kReplayedTemplateName), report) ||
      !Step(hr = EnsureStoredDiagram(diagramClass.Get(), kReplayedDiagramName), "",
            "make the stored diagram " + diagramName, report)) {
    return hr;
  }
  // The lambdas may capture by reference because WithOpenDiagram runs them before it returns.
  hr = WithOpenDiagram(diagramClass.Get(), 1, "open the diagram " + diagramName, report,
                       [&](IMireloDiagram* diagram) { return ReplayAndSave(diagram, report); });
  if (FAILED(hr)) return hr;
  // The step texts spell out the number 5, so a change of kReplayingLoad has to be made in them
  // too.
  return WithOpenDiagram(
      diagramClass.Get(), kReplayingLoad, "open the diagram " + diagramName + " in load mode 5",
      report, [&](IMireloDiagram* diagram) {
        // A difference in the counts shows in the step text and in the report's fields; the result
        // stays S_OK.
        report->reopened = CountsOf(diagram);
        report->steps.push_back(
            "opened it again in load mode 5, which applied its operations: " +
            Text(report->reopened) +
            (report->reopened == report->replayed ? ", as replayed" : ", not as replayed"));
        return S_OK;
      });
}

}  // namespace host::transit_diagram
