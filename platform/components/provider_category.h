// The category of data-source providers: which classes a stored data source may
// name as its provider.
//
// A data source's row names its provider by class identifier, and loading the
// row creates that class in the process. Only classes registered in the
// category of data-source providers qualify, so that a dataset's rows cannot
// have just any registered component created and run.
#pragma once

#include "com/guid.h"

namespace components {

// True when `clsid` is registered as implementing CATID_SchematicDataSourceProviders.
bool IsDataSourceProviderClass(const CLSID& clsid);

}  // namespace components
