#pragma once

// The main window as a model: the program's three states and what each enables, the window
// caption, start-up and exit, the collection commands, opening and closing a data set, and the
// disease commands, with every question and message. The window draws this and forwards clicks.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/agesched/age_schedule.h"
#include "core/base/clock.h"
#include "core/engine/amoeba.h"
#include "core/engine/calc_options.h"
#include "core/exchange/export.h"
#include "core/exchange/population.h"
#include "core/results/view_options.h"
#include "core/shell/analysis_window.h"
#include "core/shell/calc_windows.h"
#include "core/shell/disease_area.h"
#include "core/shell/preferences.h"
#include "core/store/datasets.h"
#include "core/store/settings.h"

namespace kavrel {

class MessagesLog;
class Tdisease;
class Tdisease;
class TDataKavrel;
class UserDialogs;

class MainWindowModel {
 public:
  enum class State { kNothingOpen, kCollectionOpen, kDatasetOpen };

  struct Environment {
    SettingsState& Settings;
    TDataKavrel& Data;
    UserDialogs& Dialogs;
    MessagesLog& Log;
    std::string ProgramDir;
    std::function<void(int topic)> OpenHelp;
    // Opens the population window (mortality or numbers of persons) when the user answers Yes to
    // a missing-data question on opening a data set.
    std::function<void(bool mortality)> ProvidePopulation = nullptr;
  };

  explicit MainWindowModel(Environment environment);

  State GetState() const;
  std::string Caption() const;
  // What the three states enable.
  bool CollectionOpenEnabled() const { return !env_.Settings.Collections.empty(); }
  bool DatasetCommandEnabled() const { return GetState() != State::kNothingOpen; }
  bool CollectionCloseEnabled() const { return GetState() != State::kNothingOpen; }
  // The disease area, "D&iseases", "&Population", "&Windows", "&Options", "Edit/Add input",
  // "Start process", "Show &Notes", the check boxes and "Sex".
  bool DatasetCommandsEnabled() const { return GetState() == State::kDatasetOpen; }
  // "Sensitivity", "Inspect results", "Export results".
  bool ResultButtonsEnabled() const { return Diseases.ResultButtons(); }

  // The main window's show event. kTerminate when the installation is broken.
  StartUp Start();
  // "&Open"; true when the data set window is to be shown.
  bool OpenCollection();
  void CloseCollection();
  // "&New" and "&Add" after the name was given; true when the data set window is to be shown.
  bool NewCollection(const std::string& name);
  bool AddCollection(const std::string& name);
  void RemoveCollection();
  void DeleteCollection();
  // Stores a name or code typed but not yet posted; a failure throws and leaves the edit.
  void PostPendingEdit();
  // "&Exit": stores a pending edit, closes everything and remembers the current collection. When
  // the edit cannot be stored nothing is closed.
  void Exit();

  // An option window closed: its values become the current preference set's, so the next data
  // set opening shows them again instead of the set's older values.
  void OptionsWindowClosed();
  // The preference set's calculation options into the option windows.
  void CalcOptionsFromPreferences();

  // The data sets window's Open and Close. A data set opened is remembered for the next start.
  bool OpenDataset(const DatasetRow& row);
  // At start, after Start: the preference set last chosen in the current collection, then, when
  // Settings' Remembered.ReopenDataset asks for it, the data set last opened there. True when a
  // data set opened.
  bool RestoreLastSession();
  // The preferences window changed the current set (read, saved, restored) or its age groups:
  // new result tables take the output age groups at once, and the set is remembered.
  void PreferencesChanged();
  void CloseDataset();

  // "Start process": the disease under the cursor for processing, its options record taking the
  // option windows' values for the sex.
  std::unique_ptr<Tdisease> DiseaseForProcessing(int sex) {
    return Diseases.DiseaseForProcessing(sex, CalcWindow, SimplexWindow);
  }

  // The state of the option windows, kept while the program runs.
  CalcOptionsWindowState CalcWindow;
  SimplexSettings SimplexWindow;
  ViewSettings ViewWindow;
  FitOptionsWindowState FitWindow;
  AnalysisOptionsState AnalysisWindow;
  ExportWindowState ExportWindow;
  DisplaySettings InputDisplay;
  DisplaySettings PopulationDisplay;
  DisplaySettings PatternDisplay;
  DisplaySettings UncertaintyDisplay;
  // The age groups of new result tables ("Standard"): the preference set's schedule, or five-year
  // groups; rebuilt when a data set opens, replaced by the view options' "Define".
  Tagegrouplist TableAgeGroups;
  void RebuildTableAgeGroups();
  // The current preference set; applied to the option windows whenever a data set opens.
  Tpreferences Preferences;
  PreferenceWindows Windows() {
    return {ViewWindow,   CalcWindow,   SimplexWindow,     FitWindow,      AnalysisWindow,
            ExportWindow, InputDisplay, PopulationDisplay, PatternDisplay, UncertaintyDisplay};
  }

  PopulationSeries Population;
  // The workspace's clock, for the texts that carry the date and time.
  Clock Now = SystemClock();

 private:
  void EnableDatasetCommands();
  int ChooseCollection(const char* caption);
  // After removing entry k: the current index follows the list.
  void Removed(int k);

  Environment env_;

 public:
  // The disease area: the navigator, the disease shown, and the disease loaded for work.
  DiseaseArea Diseases{env_.Data, env_.Dialogs, env_.Settings};
};

}  // namespace kavrel
