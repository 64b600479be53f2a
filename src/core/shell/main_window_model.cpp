#include "core/shell/main_window_model.h"

#include <filesystem>

#include "core/base/messages_log.h"
#include "core/base/user_dialogs.h"
#include "core/engine/disease.h"
#include "core/engine/disease_store.h"
#include "core/exchange/input_editor.h"
#include "core/results/result_table.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/disease_list.h"
#include "core/store/input_precision_store.h"
#include "core/store/layout.h"
#include "core/store/output_intervals_store.h"

namespace kavrel {

namespace fs = std::filesystem;

MainWindowModel::MainWindowModel(Environment environment) : env_(std::move(environment)) {
  env_.Data.MarkOpenAs("Kavrel (windows)");
}

MainWindowModel::State MainWindowModel::GetState() const {
  if (env_.Data.DatasetIsOpen() && !env_.Settings.CurrentDatasetName.empty()) {
    return State::kDatasetOpen;
  }
  if (env_.Data.CollectionIsOpen()) return State::kCollectionOpen;
  return State::kNothingOpen;
}

std::string MainWindowModel::Caption() const {
  switch (GetState()) {
    case State::kNothingOpen:
      return "Kavrel";
    case State::kCollectionOpen:
      return "Kavrel - " + env_.Settings.CurrentCollectionName;
    case State::kDatasetOpen:
      break;
  }
  return "Kavrel - " + env_.Settings.CurrentCollectionName + ", " +
         env_.Settings.CurrentDatasetName;
}

StartUp MainWindowModel::Start() {
  SettingsState& s = env_.Settings;
  Diseases.ClearResultButtons();
  s.CurrentCollectionIndex = -1;
  if (LoadSettings(s, env_.ProgramDir, env_.Data, env_.Dialogs, env_.OpenHelp) ==
      StartUp::kTerminate) {
    return StartUp::kTerminate;
  }
  if (CollectionOpenEnabled() && s.CurrentCollectionIndex >= 0) {
    const auto& entry = s.Collections[static_cast<std::size_t>(s.CurrentCollectionIndex)];
    s.CurrentCollectionName = entry.Name();
    s.CurrentCollectionFile = entry.Path();
    env_.Data.OpenCollection(entry.Path());
  }
  env_.Log.AddMessage("Kavrel started");
  return StartUp::kContinue;
}

int MainWindowModel::ChooseCollection(const char* caption) {
  std::vector<std::string> names;
  for (const auto& c : env_.Settings.Collections) names.push_back(c.Name());
  return env_.Dialogs.ChooseFromList(caption, names);
}

bool MainWindowModel::OpenCollection() {
  const int chosen = ChooseCollection("Kavrel Dataset Collections");
  if (chosen < 0 || chosen >= static_cast<int>(env_.Settings.Collections.size())) return false;
  SettingsState& s = env_.Settings;
  env_.Data.CloseCollection();
  s.CurrentCollectionIndex = chosen;
  const auto& entry = s.Collections[static_cast<std::size_t>(chosen)];
  s.CurrentCollectionName = entry.Name();
  s.CurrentCollectionFile = entry.Path();
  env_.Data.OpenCollection(entry.Path());
  return true;
}

void MainWindowModel::CloseCollection() {
  CloseDataset();
  env_.Data.CloseCollection();
  env_.Settings.CurrentCollectionIndex = -1;
  env_.Settings.CurrentCollectionName.clear();
  env_.Settings.CurrentCollectionFile.clear();
}

namespace {

FileDialogRequest CollectionFileRequest(const SettingsState& s, const std::string& name,
                                        FileDialogRequest::Mode mode) {
  FileDialogRequest request;
  request.mode = mode;
  request.defaultExtension = "mdb";
  request.filter = "Kavrel data set collection (*.mdb)|*.mdb";
  request.directory = s.DataDir;
  request.title = "File name for collection " + name;
  request.defaultName = name + ".mdb";
  return request;
}

}  // namespace

bool MainWindowModel::NewCollection(const std::string& name) {
  SettingsState& s = env_.Settings;
  const auto file =
      env_.Dialogs.ChooseFile(CollectionFileRequest(s, name, FileDialogRequest::Mode::kSave));
  if (!file) return false;
  if (!env_.Data.NewCollectionFile(*file)) {
    env_.Dialogs.ShowError("Could not create new data set collection database");
    return false;
  }
  s.Collections.emplace_back(name, *file);
  s.CurrentCollectionIndex = static_cast<int>(s.Collections.size()) - 1;
  SaveCollections(s);
  s.CurrentCollectionName = name;
  s.CurrentCollectionFile = *file;
  env_.Data.OpenCollection(*file);
  return true;
}

bool MainWindowModel::AddCollection(const std::string& name) {
  SettingsState& s = env_.Settings;
  const auto file =
      env_.Dialogs.ChooseFile(CollectionFileRequest(s, name, FileDialogRequest::Mode::kOpen));
  if (!file) return false;
  env_.Data.CloseCollection();
  s.Collections.emplace_back(name, *file);
  SaveCollections(s);
  s.CurrentCollectionName = name;
  s.CurrentCollectionFile = *file;
  env_.Data.OpenCollection(*file);
  return true;
}

void MainWindowModel::Removed(int k) {
  int& current = env_.Settings.CurrentCollectionIndex;
  if (current == k) {
    current = -1;
  } else if (current > k) {
    --current;
  }
}

void MainWindowModel::RemoveCollection() {
  const int chosen = ChooseCollection("Kavrel Data set collections");
  SettingsState& s = env_.Settings;
  if (chosen < 0 || chosen >= static_cast<int>(s.Collections.size())) return;
  const TDatasetCollection entry = s.Collections[static_cast<std::size_t>(chosen)];
  if (env_.Dialogs.Message(
          "Are you sure you want to remove the data set collection " + entry.Name() + "?",
          DialogKind::kConfirmation,
          DialogButton::kYes | DialogButton::kCancel) != DialogButton::kYes) {
    return;
  }
  if (entry.Name() == s.CurrentCollectionName && entry.Path() == s.CurrentCollectionFile) {
    // Closed as "Close" does, data set included: the window must not go on naming a collection
    // that is no longer open.
    CloseCollection();
  }
  s.Collections.erase(s.Collections.begin() + chosen);
  Removed(chosen);
  SaveCollections(s);
}

void MainWindowModel::DeleteCollection() {
  const int chosen = ChooseCollection("Kavrel Data set collections");
  SettingsState& s = env_.Settings;
  if (chosen < 0 || chosen >= static_cast<int>(s.Collections.size())) return;
  const TDatasetCollection entry = s.Collections[static_cast<std::size_t>(chosen)];
  if (env_.Dialogs.Message(
          "Are you sure you want to delete the data set collection " + entry.Name() + "?",
          DialogKind::kConfirmation,
          DialogButton::kYes | DialogButton::kCancel) != DialogButton::kYes) {
    return;
  }
  if (entry.Name() == s.CurrentCollectionName && entry.Path() == s.CurrentCollectionFile) {
    // Closed as "Close" does, data set included: the window must not go on naming a collection
    // that is no longer open.
    CloseCollection();
  }
  std::error_code error;
  if (!fs::remove(entry.Path(), error) || error) {
    env_.Dialogs.ShowError("Unable to delete the database file " + entry.Path());
    return;
  }
  s.Collections.erase(s.Collections.begin() + chosen);
  Removed(chosen);
  SaveCollections(s);
}

void MainWindowModel::PostPendingEdit() { PostPendingDiseaseEdit(env_.Data); }

void MainWindowModel::Exit() {
  CloseDataset();
  env_.Data.CloseCollection();
  SaveCurrentCollection(env_.Settings);
}

void MainWindowModel::OptionsWindowClosed() { Preferences.TakeFromWindows(Windows()); }

void MainWindowModel::CalcOptionsFromPreferences() {
  PreferenceWindows windows = Windows();
  Preferences.Calc.ShowInWindows(windows);
}

void MainWindowModel::EnableDatasetCommands() {
  Diseases.UpdateResultButtons();
  Preferences.FitSens.SetMaxAge(env_.Settings.MaxAge);
  FitWindow.ResetAgeRange(env_.Settings.MaxAge);
  PreferenceWindows windows = Windows();
  Preferences.ShowInWindows(windows);
  RebuildTableAgeGroups();
  // The windows go on without the figures when the user declines to give them now.
  const auto provide =
      env_.ProvidePopulation ? env_.ProvidePopulation : std::function<void(bool)>([](bool) {});
  LoadPopulationData(Population, env_.Data, env_.Dialogs, env_.Log, env_.Settings.MaxAge, true,
                     provide);
}

bool MainWindowModel::OpenDataset(const DatasetRow& row) {
  // A data set that cannot be opened leaves the one in use open.
  const std::string previousName = env_.Settings.CurrentDatasetName;
  const std::string previousFile = env_.Data.DatasetIsOpen() ? env_.Data.DatasetFile() : "";
  const int previousMaxAge = env_.Settings.MaxAge;
  const std::int64_t previousKey =
      env_.Data.DatasetIsOpen() && env_.Data.KavrelTable1().RecordCount() > 0
          ? env_.Data.KavrelTable1().Key()
          : 0;
  if (!OpenCurrentDataset(env_.Settings, env_.Data, env_.Dialogs, row)) {
    Diseases.ClearResultButtons();
    if (previousFile.empty()) return false;
    try {
      env_.Data.OpenDataset(previousFile);
      env_.Settings.CurrentDatasetName = previousName;
      env_.Settings.CurrentDatasetFile = previousFile;
      env_.Settings.MaxAge = previousMaxAge;
      if (previousKey > 0) env_.Data.KavrelTable1().Locate("InputId", std::to_string(previousKey));
      EnableDatasetCommands();
    } catch (const std::exception& error) {
      env_.Log.AddMessage(std::string("The data set in use could not be opened again: ") +
                          error.what());
    }
    return false;
  }
  EnableDatasetCommands();
  RememberedState& remembered = env_.Settings.Remembered;
  remembered.DatasetCollection = env_.Settings.CurrentCollectionFile;
  remembered.Dataset = env_.Settings.CurrentDatasetName;
  SaveRemembered(env_.Settings);
  return true;
}

bool MainWindowModel::RestoreLastSession() {
  const SettingsState& s = env_.Settings;
  if (!env_.Data.CollectionIsOpen() || s.CurrentCollectionFile.empty()) return false;
  const RememberedState remembered = s.Remembered;
  if (remembered.PreferenceCollection == s.CurrentCollectionFile &&
      !remembered.PreferenceSet.empty() && remembered.PreferenceSet != Preferences.Name) {
    PreferenceWindows windows = Windows();
    if (Preferences.ReadNamed(remembered.PreferenceSet, windows, env_.Data, env_.Dialogs)) {
      env_.Log.AddMessage("Preference set " + Preferences.Name + " read");
    }
  }
  if (!remembered.ReopenDataset || remembered.DatasetCollection != s.CurrentCollectionFile ||
      remembered.Dataset.empty() || env_.Data.DatasetIsOpen()) {
    return false;
  }
  for (const DatasetRow& row : ListDatasets(env_.Data)) {
    if (row.Name != remembered.Dataset) continue;
    if (OpenDataset(row)) return true;
    break;
  }
  // Gone, or no longer to be opened (the user has been told why): the next start begins empty
  // instead of saying so again.
  env_.Settings.Remembered.Dataset.clear();
  SaveRemembered(env_.Settings);
  return false;
}

void MainWindowModel::PreferencesChanged() {
  RebuildTableAgeGroups();
  RememberedState& remembered = env_.Settings.Remembered;
  remembered.PreferenceCollection = env_.Settings.CurrentCollectionFile;
  remembered.PreferenceSet = Preferences.Name;
  SaveRemembered(env_.Settings);
}

void MainWindowModel::RebuildTableAgeGroups() {
  const int schedule = Preferences.Table.Age[1];
  TableAgeGroups = FiveYearGroups(env_.Settings.MaxAge, "Standard");
  if (schedule == 0 || !env_.Data.CollectionIsOpen()) return;
  try {
    Tagegrouplist groups;
    FillFromSchedule(groups, env_.Data, schedule, env_.Settings.MaxAge);
    if (groups.Groups.empty()) return;
    groups.Name = "Standard";
    TableAgeGroups = std::move(groups);
  } catch (const DatabaseError& error) {
    env_.Log.AddMessage(
        std::string("The preferred age groups of result tables could not be read: ") +
        error.what());
  }
}

void MainWindowModel::CloseDataset() {
  CloseCurrentDataset(env_.Settings, env_.Data);
  Diseases.ClearResultButtons();
}

}  // namespace kavrel
