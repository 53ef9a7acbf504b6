// The steps of the main job, in the order they run.
#pragma once

#include <string>

#include "server_module.h"
#include "transit/transit_step.h"

struct IMireloDiagram;
struct ISchematicDataset;

namespace host {

struct JobSettings {
  std::string module;  // the library's path, as given
  std::string work;    // the work folder
  transit::TransitSettings transit;
};

// Runs every step; false when one of them failed.
bool RunJobs(const ServerModule& server, const JobSettings& settings);

// Self-registration, the registered classes and their creation.
bool ShowRegistration(const ServerModule& server);

// A stored dataset in a SQLite file of the work folder, opened through the
// storage side: its number, its release and its registries.
bool ShowDataset(const std::string& workFolder);

// A data source of that dataset on a second SQLite file: created and saved on
// the first run, loaded back from its row on the later ones, and queried.
bool ShowDataSources(const std::string& workFolder);

// That dataset's name and whether it can be renamed, asked through its IDataset.
bool ShowDatasetFacade(const std::string& workFolder);

// The diagram templates of that dataset with the element classes each holds,
// loaded from rows the storage side writes on the first run.
bool ShowTemplates(const std::string& workFolder);

// A stored diagram of the first of those templates, made on the first run and
// read back after a reopen, then opened in memory through its template.
bool ShowDiagrams(const std::string& workFolder);

// Two stations and a line made in that open diagram by its element classes,
// with their points, the line's geometry and its vertex text.
bool ShowElements(ISchematicDataset* dataset, IMireloDiagram* diagram);

// A feature class of a third SQLite file imported into that dataset's template
// "NetworkMap", with the class's data source, the unused data sources and
// whether the new one is used.
bool ShowImport(const std::string& workFolder);

// A method of the host's own automation class, called through a user dispatch
// of that dataset.
bool ShowUserDispatch(const std::string& workFolder);

// A dataset of release 3 with a legacy text model, written anew on every run,
// opened as a new session: the definitions imported from its model, and the
// schema save it refuses.
bool ShowLegacyModel(const std::string& workFolder);

// The diagram of the whole network of network.db opened through the class
// queries of a template over its tables: counts, feature classes, features,
// an edit session, the save and the dump; then the diagram reopened by a
// second process, whose dump must be the same.
bool ShowNetworkDiagram(const JobSettings& settings);

// That second process (the host run with --reopen): the saved diagram opened
// from its rows in load mode 1, its counts and dump, and its picture written
// beside network.db.
bool ShowReopenedNetworkDiagram(const std::string& workFolder);

}  // namespace host
