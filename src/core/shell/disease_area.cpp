#include "core/shell/disease_area.h"

#include "core/base/user_dialogs.h"
#include "core/engine/disease.h"
#include "core/engine/disease_store.h"
#include "core/exchange/input_editor.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/datasets.h"
#include "core/store/disease_list.h"
#include "core/store/input_precision_store.h"
#include "core/store/layout.h"
#include "core/store/output_intervals_store.h"
#include "core/store/settings.h"
#include "core/store/table_cursor.h"

namespace kavrel {

void DiseaseArea::UpdateResultButtons() {
  TableCursor& diseases = data_.KavrelTable1();
  resultButtons_ = false;
  if (!diseases.Active() || diseases.RecordCount() == 0) return;
  try {
    resultButtons_ = diseases.FieldBoolean("MOutput") || diseases.FieldBoolean("FOutput");
  } catch (const std::exception&) {
    resultButtons_ = false;
  }
}

std::unique_ptr<Tdisease> DiseaseArea::DiseaseForEditing(int variable) {
  PostPendingDiseaseEdit(data_);
  auto disease = std::make_unique<Tdisease>(std::string());
  DiseaseStore store{data_, dialogs_, settings_.MaxAge};
  if (!LoadDiseaseUnderCursor(*disease, store, kMales, kRecordOnly)) return nullptr;
  CurrentDiseaseName = disease->DiseaseName;
  store.LoadInputFlags(*disease, variable);
  return disease;
}

std::unique_ptr<Tdisease> DiseaseArea::DiseaseForProcessing(int sex,
                                                            const CalcOptionsWindowState& options,
                                                            const SimplexSettings& simplex) {
  PostPendingDiseaseEdit(data_);
  DiseaseStore store{data_, dialogs_, settings_.MaxAge};
  auto disease = DiseaseUnderCursor(store, sex, kOriginalInputs);
  if (!disease) return nullptr;
  CurrentDiseaseName = disease->DiseaseName;
  TakeOptionsFromWindows(disease->CalcSettings.Records.at(static_cast<std::size_t>(sex)), options,
                         simplex, ProcessingWindowState{});
  return disease;
}

int DiseaseArea::ChooseInputVariable() {
  std::vector<std::string> names;
  for (auto name : kVariableDisplayNames) names.emplace_back(name);
  const int chosen = dialogs_.ChooseFromList("Choose input variable to edit or add", names);
  return chosen >= 0 && chosen < kVariableCount ? chosen : -1;
}

std::unique_ptr<Tdisease> DiseaseArea::DiseaseForAnalysis() {
  PostPendingDiseaseEdit(data_);
  DiseaseStore store{data_, dialogs_, settings_.MaxAge};
  auto disease = DiseaseUnderCursor(store, kMales, kRecordOnly);
  if (disease) store.LoadProcessedFlags(*disease);
  return disease;
}

void DiseaseArea::Navigate(Navigator button) {
  TableCursor& diseases = data_.KavrelTable1();
  // Moving on stores a typed name or code first, as Post does; a blank name stays unstored.
  if (button != Navigator::kCancel && button != Navigator::kEdit) PostPendingDiseaseEdit(data_);
  switch (button) {
    case Navigator::kFirst:
      diseases.First();
      break;
    case Navigator::kPrior:
      diseases.Prior();
      break;
    case Navigator::kNext:
      diseases.Next();
      break;
    case Navigator::kLast:
      diseases.Last();
      break;
    case Navigator::kInsert:
      InsertDisease();
      break;
    case Navigator::kEdit:
      diseases.Edit();
      break;
    case Navigator::kPost:
      break;  // posted above
    case Navigator::kCancel:
      diseases.Cancel();
      break;
  }
  UpdateResultButtons();
}

DiseaseArea::DiseaseView DiseaseArea::ShownDisease() const {
  DiseaseView view;
  TableCursor& diseases = data_.KavrelTable1();
  view.Present = diseases.Active() &&
                 (diseases.RecordCount() > 0 || diseases.GetState() == TableCursor::State::kInsert);
  if (!view.Present) return view;
  view.Name = diseases.FieldText("DiseaseName");
  view.IcdCode = diseases.FieldText("ICDcode");
  for (int s = 0; s < kSexCount; ++s) {
    for (int v = 0; v < kVariableCount; ++v) {
      view.Inputs[s][v] = diseases.FieldBoolean(kInputFlagColumns[s][v]);
    }
    view.Outputs[s] = diseases.FieldBoolean(kOutputFlagColumns[s]);
  }
  return view;
}

void DiseaseArea::SetDiseaseName(const std::string& name) {
  data_.KavrelTable1().SetText("DiseaseName", name);
}

void DiseaseArea::SetIcdCode(const std::string& code) {
  data_.KavrelTable1().SetText("ICDcode", code);
}

DiseaseArea::NotesView DiseaseArea::DiseaseNotes() const {
  TableCursor& diseases = data_.KavrelTable1();
  if (!diseases.Active() || diseases.RecordCount() == 0) return {};
  return {"Notes on " + diseases.FieldText("DiseaseName"), diseases.FieldText("Remarks")};
}

bool DiseaseArea::StoreNotes(const std::string& text) {
  TableCursor& diseases = data_.KavrelTable1();
  if (!diseases.Active() || diseases.RecordCount() == 0) return true;
  const std::string read = diseases.FieldText("Remarks");
  if (text == read) return true;
  QueryResult stored =
      data_.Dataset().Query("select Remarks from InputDiseases where InputId=?", {diseases.Key()});
  if (stored.RecordCount() > 0 && stored.AsText(0) != read && stored.AsText(0) != text) {
    const DialogButton answer = dialogs_.Message(
        "The notes on " + diseases.FieldText("DiseaseName") +
            " were changed in the data set after they were read here (by another program)."
            "\r\nYes: replace them with the notes here. No: read them again (the notes here are "
            "dropped). Cancel: go back (nothing is saved).",
        DialogKind::kWarning, DialogButton::kYes | DialogButton::kNo | DialogButton::kCancel);
    if (answer == DialogButton::kNo) diseases.Refresh();
    if (answer != DialogButton::kYes) return false;
  }
  diseases.SetText("Remarks", text);
  diseases.Post();
  return true;
}

namespace {

// "New disease", or "New disease 2", 3, ... where the data set has that name already.
std::string NewDiseaseName(TDataKavrel& data) {
  std::string name = "New disease";
  for (int k = 2; SimilarDiseaseName(data.Dataset(), name); ++k) {
    name = "New disease " + std::to_string(k);
  }
  return name;
}

}  // namespace

void DiseaseArea::InsertDisease() {
  TableCursor& diseases = data_.KavrelTable1();
  // The new record is offered with a name to type over and stored when the user moves on or
  // posts; Cancel leaves nothing behind.
  PostPendingDiseaseEdit(data_);
  diseases.Insert();
  diseases.SetText("DiseaseName", NewDiseaseName(data_));
  UpdateResultButtons();
}

bool DiseaseArea::DeleteDisease() {
  TableCursor& diseases = data_.KavrelTable1();
  if (!diseases.Active() || diseases.RecordCount() == 0) return false;
  if (dialogs_.Message("Are you sure you want to delete this disease record?",
                       DialogKind::kConfirmation,
                       DialogButton::kYes | DialogButton::kCancel) != DialogButton::kYes) {
    return false;
  }
  const std::int64_t id = diseases.Key();
  try {
    Database::Transaction transaction(data_.Dataset());
    diseases.Delete();
    for (int v = 0; v < kVariableCount; ++v) {
      data_.ExecDataset("delete from " + InputTable(v) + " where InputId=?", {id});
      data_.ExecDataset("delete from " + IntermTable(v) + " where InputId=?", {id});
    }
    for (int v = 0; v < kVariableCount; ++v) {
      data_.ExecDataset("delete from " + OutputTable(v) + " where InputId=?", {id});
    }
    DeleteInputPrecision(data_.Dataset(), id);
    DeleteOutputIntervals(data_.Dataset(), id);
    DeleteAnalyses(data_.Dataset(), id);
    DeleteStoredRatesIndexes(data_, static_cast<int>(id));
    transaction.Commit();
  } catch (...) {
    diseases.Refresh();
    throw;
  }
  UpdateResultButtons();
  return true;
}

}  // namespace kavrel
