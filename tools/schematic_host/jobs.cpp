#include "jobs.h"

namespace host {

bool RunJobs(const ServerModule& server, const std::string& workFolder) {
  const bool registered = ShowRegistration(server);
  const bool dataset = ShowDataset(workFolder);
  const bool dataSources = ShowDataSources(workFolder);
  const bool facade = ShowDatasetFacade(workFolder);
  const bool userDispatch = ShowUserDispatch(workFolder);
  return registered && dataset && dataSources && facade && userDispatch;
}

}  // namespace host
