#pragma once

// The main window's disease area as a model: the navigator over the diseases cursor, the disease
// shown with its name, code and notes, inserting and deleting a disease, and the disease under the
// cursor loaded for editing an input, processing or an analysis.

#include <array>
#include <memory>
#include <string>

#include "core/base/vocabulary.h"
#include "core/engine/amoeba.h"
#include "core/shell/calc_windows.h"

namespace kavrel {

class Tdisease;
class TDataKavrel;
class UserDialogs;
struct SettingsState;

class DiseaseArea {
 public:
  DiseaseArea(TDataKavrel& data, UserDialogs& dialogs, const SettingsState& settings)
      : data_(data), dialogs_(dialogs), settings_(settings) {}

  // The diseases navigator's buttons, in their order on the window.
  enum class Navigator { kFirst, kPrior, kNext, kLast, kInsert, kEdit, kPost, kCancel };
  // Moves, inserts, edits, posts or cancels on the diseases cursor, then follows the stored
  // results with the result buttons.
  void Navigate(Navigator button);
  // What the disease area shows of the disease under the cursor: nothing when there is none.
  struct DiseaseView {
    bool Present = false;
    std::string Name;
    std::string IcdCode;
    std::array<std::array<bool, kVariableCount>, kSexCount> Inputs{};
    std::array<bool, kSexCount> Outputs{};
  };
  DiseaseView ShownDisease() const;
  // Typing in the name and ICD code boxes edits the record; it is posted when the cursor moves,
  // the program closes or the user posts it.
  void SetDiseaseName(const std::string& name);
  void SetIcdCode(const std::string& code);
  // The notes window's caption and text for the disease under the cursor.
  struct NotesView {
    std::string Caption = "Notes";
    std::string Text;
  };
  NotesView DiseaseNotes() const;
  // Stores the notes typed for the disease under the cursor; nothing when they are unchanged or
  // there is no disease. When another program changed the stored notes since they were read,
  // asks first: Yes writes over them, No reads them again (the typed ones are dropped), Cancel
  // keeps the typed ones unsaved. False when nothing was stored for that reason.
  bool StoreNotes(const std::string& text);

  // The navigator's Insert ("D&iseases", "&New"): a record named "New disease".
  void InsertDisease();
  // "&Delete": the question, then the record and its input, processed and output rows in one
  // transaction.
  bool DeleteDisease();
  // "Sensitivity", "Inspect results" and "Export results": whether the disease under the cursor
  // has a stored result; followed on every move, insert and delete.
  bool ResultButtons() const { return resultButtons_; }
  void UpdateResultButtons();
  void ClearResultButtons() { resultButtons_ = false; }
  // The disease under the cursor, loaded for editing one input variable: its flags and that
  // variable's age-group rows of both sexes. A pending name edit is stored first.
  std::unique_ptr<Tdisease> DiseaseForEditing(int variable);
  // "Edit/Add input": the variable chosen in the list, or -1.
  int ChooseInputVariable();
  std::string CurrentDiseaseName;
  // "Start process": the disease under the cursor, its inputs loaded, its sex set and its
  // options record taking the option windows' values for that sex.
  std::unique_ptr<Tdisease> DiseaseForProcessing(int sex, const CalcOptionsWindowState& options,
                                                 const SimplexSettings& simplex);
  // "Sensitivity": the disease under the cursor with its processed-input flags, for the analysis
  // window to load its adjusted inputs; null when there is none. A pending edit is stored first.
  std::unique_ptr<Tdisease> DiseaseForAnalysis();

 private:
  TDataKavrel& data_;
  UserDialogs& dialogs_;
  const SettingsState& settings_;
  bool resultButtons_ = false;
};

}  // namespace kavrel
