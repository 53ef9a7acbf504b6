/*
 * Runs the host's steps in a fixed order and reports whether all of them succeeded. Results are
 * combined only at the end, so a failed step does not stop later ones, except that diagrams need
 * the templates and the network diagram needs the imported network.
 */
#include "jobs.h"

namespace host {

bool RunJobs(const ServerModule& server, const JobSettings& settings) {
  const bool registered = ShowRegistration(server);
  const bool dataset = ShowDataset(settings.work);
  const bool dataSources = ShowDataSources(settings.work);
  const bool facade = ShowDatasetFacade(settings.work);
  const bool templates = ShowTemplates(settings.work);
  const bool diagrams = templates && ShowDiagrams(settings.work);
  const bool imported = ShowImport(settings.work);
  const bool userDispatch = ShowUserDispatch(settings.work);
  const bool legacy = ShowLegacyModel(settings.work);
  const bool network = transit::ImportTransitNetwork(settings.transit);
  const bool networkDiagram = network && ShowNetworkDiagram(settings);
  return registered && dataset && dataSources && facade && templates && diagrams && imported &&
         userDispatch && legacy && network && networkDiagram;
}

}  // namespace host
