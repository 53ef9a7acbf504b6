#include "jobs.h"

namespace host {

bool RunJobs(const ServerModule& server, const std::string& workFolder) {
  (void)workFolder;  // the stored datasets of later steps live here
  return ShowRegistration(server);
}

}  // namespace host
