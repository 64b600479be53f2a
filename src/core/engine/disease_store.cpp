#include "core/engine/disease_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "core/base/user_dialogs.h"
#include "core/engine/disease.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/disease_list.h"
#include "core/store/input_precision_store.h"
#include "core/store/layout.h"
#include "core/store/output_intervals_store.h"
#include "core/store/table_cursor.h"

namespace kavrel {

namespace {

std::string SexText(int sex) { return std::string(kSexNames.at(static_cast<size_t>(sex))); }

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// A series row of the disease and sex: name, id, sex, then the values of ages 0 ... maxAge,
// inserted as "insert into TABLE values (...)" would insert them.
void InsertSeriesRow(DiseaseStore& store, const std::string& table, const Tdisease& disease,
                     int sex, const Series& series) {
  std::vector<Database::RowValue> values;
  values.reserve(static_cast<std::size_t>(store.MaxAge) + 4);
  values.emplace_back(disease.DiseaseName);
  values.emplace_back(std::int64_t{disease.InputId});
  values.emplace_back(SexText(sex));
  for (int a = 0; a <= store.MaxAge; ++a) values.emplace_back(series[a]);
  store.Data.Dataset().InsertRow(table, values);
}

// A write made of several statements: all of it or nothing. After a failure the diseases cursor
// is read again, so it shows what the file holds.
template <typename Work>
void Atomically(DiseaseStore& store, Work&& work) {
  try {
    Database::Transaction transaction(store.Data.Dataset());
    work();
    transaction.Commit();
  } catch (...) {
    TableCursor& diseases = store.Data.KavrelTable1();
    if (diseases.Active()) {
      diseases.Cancel();
      diseases.Refresh();
    }
    throw;
  }
}

void SetFlag(TableCursor& diseases, std::string_view column, bool value) {
  diseases.SetBoolean(column, value);
  diseases.Post();
}

// The sex a stored Sex text names, however it was written ("Males", "males ", "FEMALES"); -1 for
// a text that names neither.
int SexOfText(const std::string& stored) {
  std::string text = Trimmed(stored);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "males") return kMales;
  if (text == "females") return kFemales;
  return -1;
}

// The single-year row of a series table for one sex: the row whose trimmed Sex is the sex's
// name. False (and no move) when the table holds none for it.
bool FindSexRow(QueryResult& rows, int sex) {
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (SexOfText(rows.AsText(2)) == sex) return true;
  }
  return false;
}

std::vector<PrecisionRow> PrecisionRows(const std::vector<Tinputdat>& rows) {
  std::vector<PrecisionRow> precision;
  for (const Tinputdat& row : rows) precision.push_back({row.Lage, row.Hage, row.Precision});
  return precision;
}

// A value of the rows that cannot be read is reported with the table it stands in, in the user's
// words: "input Incidence of Asthma for Males: 'about' is not a number (column Waarde, ...)".
void NameTheRows(QueryResult& rows, UserDialogs& dialogs, const std::string& place) {
  rows.ReportErrorsTo(
      [&dialogs, place](const std::string& what) { dialogs.ShowError(place + ": " + what); });
}

}  // namespace

void DiseaseStore::LoadInputRows(Tdisease& d, int v, int s) {
  QueryResult& rows = Data.QueryDataset("select Lage, Hage, Waarde from " + InputTable(v) +
                                            " where inputid=?" + SexCondition(s) + " order by Lage",
                                        {std::int64_t{d.InputId}});
  NameTheRows(rows, Dialogs,
              "input " + std::string(kVariableDisplayNames[v]) + " of " + d.DiseaseName + " for " +
                  SexText(s));
  auto& list = d.InputRows[v][s];
  int index = 0;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    Tinputdat row;
    row.Index = index++;
    row.Sex = static_cast<std::uint8_t>(s);
    row.Lage = static_cast<std::int32_t>(rows.AsInteger(0));
    row.Hage = static_cast<std::int32_t>(rows.AsInteger(1));
    row.Waarde = rows.AsDouble(2);
    if (rows.IsNull(2)) {
      // SQLite keeps a value that was not a number (NaN) as null: missing, not 0.
      Dialogs.ShowError("The value of " + std::string(kVariableDisplayNames[v]) + " of " +
                        d.DiseaseName + " for " + SexText(s) + " at ages " +
                        GroupLabel(row.Lage, row.Hage, MaxAge) + " is missing.");
    }
    list.push_back(row);
  }
  for (const PrecisionRow& stored : ReadInputPrecision(Data.Dataset(), d.InputId, v, s)) {
    for (Tinputdat& row : list) {
      if (row.Lage == stored.Lage && row.Hage == stored.Hage) row.Precision = stored.Precision;
    }
  }
}

void DiseaseStore::LoadInputs(Tdisease& d) {
  UserDialogs::ErrorGroup errors(Dialogs, "Reading the inputs of " + d.DiseaseName);
  // The flags as the file holds them now (another program may have saved since the diseases were
  // listed), wherever the diseases cursor stands.
  QueryResult flags = Data.Dataset().Query("select * from InputDiseases where InputId=?",
                                           {std::int64_t{d.InputId}});
  TableCursor& diseases = Data.KavrelTable1();
  const auto flag = [&](std::string_view column) {
    return flags.RecordCount() > 0 ? flags.AsBoolean(column) : diseases.FieldBoolean(column);
  };
  for (int v = 0; v < kVariableCount; ++v) {
    for (int s = 0; s < kSexCount; ++s) {
      d.InputPresent[v][s] = flag(kInputFlagColumns[s][v]);
      d.FromOutput[v][s] = false;
      d.InputRows[v][s].clear();
    }
  }
  d.IncidenceIsHazard = !flag("IncidencePopRate");
  for (int v = 0; v < kVariableCount; ++v) {
    for (int s = 0; s < kSexCount; ++s) {
      if (!d.InputPresent[v][s]) continue;
      LoadInputRows(d, v, s);
      // A flag without rows counts as absent. Reading leaves the file as it is: the flag is put
      // right when the input is saved.
      if (d.InputRows[v][s].empty()) d.InputPresent[v][s] = false;
      d.SpreadInputRows(v, s);
    }
  }
  d.ModelSeries = d.InputSeries;
  if (d.InputId > 0) d.StoredInputs = InputsFingerprint(Data.Dataset(), d.InputId);
}

bool DiseaseStore::InputsChangedOnDisk(const Tdisease& d) {
  return d.InputId > 0 && !d.StoredInputs.empty() &&
         InputsFingerprint(Data.Dataset(), d.InputId) != d.StoredInputs;
}

namespace {

constexpr std::array<StoredWork, kStoredWorkParts> kWorkParts = {
    StoredWork::kAdjusted, StoredWork::kOptions, StoredWork::kResult};

std::string WorkChangedText(const Tdisease& d, int sex, StoredWork part) {
  const bool one = part == StoredWork::kResult;
  std::string text = StoredWorkName(part);
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  text.append(" of ").append(d.DiseaseName).append(" for ").append(SexText(sex));
  text.append(one ? " was" : " were");
  text.append(" saved in the data set by another program or window after ");
  text.append(one ? "it was" : "they were");
  text.append(" read here.");
  return text;
}

}  // namespace

void DiseaseStore::NoteStoredWork(Tdisease& d, int sex, unsigned parts) {
  if (d.InputId <= 0) return;
  for (std::size_t k = 0; k < kWorkParts.size(); ++k) {
    if ((parts & (1U << k)) == 0) continue;
    d.StoredWork.at(static_cast<std::size_t>(sex)).at(k) =
        WorkFingerprint(Data.Dataset(), d.InputId, sex, kWorkParts.at(k));
  }
}

std::string DiseaseStore::WorkChangedOnDisk(const Tdisease& d, int sex, unsigned parts) {
  if (d.InputId <= 0) return {};
  for (std::size_t k = 0; k < kWorkParts.size(); ++k) {
    const std::string& read = d.StoredWork.at(static_cast<std::size_t>(sex)).at(k);
    if ((parts & (1U << k)) == 0 || read.empty()) continue;
    if (WorkFingerprint(Data.Dataset(), d.InputId, sex, kWorkParts.at(k)) != read) {
      return WorkChangedText(d, sex, kWorkParts.at(k));
    }
  }
  return {};
}

bool DiseaseStore::MayWriteWork(Tdisease& d, int sex, unsigned parts) {
  const std::string changed = WorkChangedOnDisk(d, sex, parts);
  if (changed.empty()) return true;
  if (Dialogs.Message(changed + "\r\nReplace what is stored with what is here? Cancel saves "
                                "nothing.",
                      DialogKind::kWarning,
                      DialogButton::kOK | DialogButton::kCancel) != DialogButton::kOK) {
    return false;
  }
  // The user has seen the change and chose to write over it.
  NoteStoredWork(d, sex, parts);
  return true;
}

void DiseaseStore::RequireWorkAsRead(const Tdisease& d, int sex, unsigned parts) {
  const std::string changed = WorkChangedOnDisk(d, sex, parts);
  if (!changed.empty()) {
    throw DatabaseError(changed + " Nothing was saved: read the disease again.");
  }
}

void DiseaseStore::LoadInputFlags(Tdisease& d, int v) {
  TableCursor& diseases = Data.KavrelTable1();
  d.InputId = static_cast<std::int32_t>(diseases.Key());
  for (int w = 0; w < kVariableCount; ++w) {
    for (int s = 0; s < kSexCount; ++s) {
      d.InputPresent[w][s] = diseases.FieldBoolean(kInputFlagColumns[s][w]);
    }
  }
  d.IncidenceIsHazard = !diseases.FieldBoolean("IncidencePopRate");
  for (int s = 0; s < kSexCount; ++s) {
    if (!d.InputPresent[v][s]) continue;
    LoadInputRows(d, v, s);
  }
  if (d.InputId > 0) d.StoredInputs = InputsFingerprint(Data.Dataset(), d.InputId);
}

bool DiseaseStore::StoreInput(Tdisease& d, int v, int sex) {
  TableCursor& diseases = Data.KavrelTable1();
  if (!diseases.FieldBoolean(kInputFlagColumns[sex][v])) {
    SaveInputRows(d, v, sex);
    return true;
  }
  const std::string question = std::string(kVariableDisplayNames[v]) + " input for " +
                               d.DiseaseName + ", " + SexText(sex) + " already exists. Overwrite?";
  if (Dialogs.Message(question, DialogKind::kConfirmation,
                      DialogButton::kYes | DialogButton::kCancel) != DialogButton::kYes) {
    return false;
  }
  Atomically(*this, [&] {
    Data.ExecDataset("delete from " + InputTable(v) + " where InputId=?" + SexCondition(sex),
                     {std::int64_t{d.InputId}});
    SaveInputRows(d, v, sex);
  });
  return true;
}

void DiseaseStore::SaveInputRows(Tdisease& d, int v, int sex) {
  const auto& rows = d.InputRows[v][sex];
  Atomically(*this, [&] {
    for (const Tinputdat& row : rows) {
      Data.Dataset().InsertRow(InputTable(v),
                               {d.DiseaseName, std::int64_t{d.InputId}, SexText(sex),
                                std::int64_t{row.Lage}, std::int64_t{row.Hage}, row.Waarde});
    }
    WriteInputPrecision(Data.Dataset(), d.InputId, v, sex, PrecisionRows(rows));
    TableCursor& diseases = Data.KavrelTable1();
    diseases.SetBoolean(kInputFlagColumns[sex][v], !rows.empty());
    diseases.SetBoolean("IncidencePopRate", !d.IncidenceIsHazard);
    diseases.Post();
  });
  d.InputPresent[v][sex] = !rows.empty();
  if (!d.InputPresent[v][kMales] && !d.InputPresent[v][kFemales]) {
    Dialogs.ShowInformation("Nothing to save");
  }
  // What is stored now is this object's own: later saves compare with it.
  if (d.InputId > 0 && !d.StoredInputs.empty()) {
    d.StoredInputs = InputsFingerprint(Data.Dataset(), d.InputId);
  }
}

void DiseaseStore::LoadProcessedFlags(Tdisease& d) {
  for (int s = 0; s < kSexCount; ++s) {
    std::string select = "select ";
    for (auto column : kProcessedFlagColumns[s]) select += std::string(column) + ", ";
    select += "IncidencePopRate from inputdiseases where inputid=?";
    QueryResult& row = Data.QueryDataset(select, {std::int64_t{d.InputId}});
    if (row.RecordCount() == 0) continue;
    for (int v = 0; v < kVariableCount; ++v) d.Processed[v][s] = row.AsBoolean(v);
    d.IncidenceIsHazard = !row.AsBoolean(kVariableCount);
  }
}

void DiseaseStore::LoadTrends(Tdisease& d, int sex) {
  d.TrendsOn = false;
  for (int h = 0; h < kTrendHazardCount; ++h) {
    d.Trends[h].Blocks.clear();
    QueryResult& rows =
        Data.QueryDataset("select * from trends where InputId=?" + SexCondition(sex) +
                              " and VarName=? order by endt DESC",
                          {std::int64_t{d.InputId}, std::string(kTrendHazardNames[h])});
    if (rows.RecordCount() > 0) d.TrendsOn = true;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      Trendblok block;
      block.Startt = static_cast<std::int32_t>(rows.AsInteger("Startt"));
      block.Endt = static_cast<std::int32_t>(rows.AsInteger("Endt"));
      block.Waarde = rows.AsDouble("Waarde");
      d.Trends[h].Blocks.push_back(block);
    }
  }
}

bool DiseaseStore::LoadAdjusted(Tdisease& d, int sex) {
  UserDialogs::ErrorGroup errors(
      Dialogs, "Reading the adjusted inputs of " + d.DiseaseName + " for " + SexText(sex));
  LoadTrends(d, sex);
  bool loaded = false;
  for (int v = 0; v < kVariableCount; ++v) {
    if (!d.Processed[v][sex]) continue;
    QueryResult& rows = Data.QueryDataset("select * from " + IntermTable(v) + " where InputId=?",
                                          {std::int64_t{d.InputId}});
    // A flag whose row is missing leaves the series as it is.
    if (!FindSexRow(rows, sex)) continue;
    NameTheRows(rows, Dialogs,
                "adjusted " + std::string(kVariableDisplayNames[v]) + " of " + d.DiseaseName +
                    " for " + SexText(sex));
    d.FromOutput[v][sex] = !d.InputPresent[v][sex];
    for (int a = 0; a <= MaxAge; ++a) d.InputSeries[v][sex][a] = rows.AsDouble(3 + a);
    loaded = true;
  }
  return loaded;
}

bool DiseaseStore::SaveAdjusted(Tdisease& d, int s) {
  if (!MayWriteWork(d, s, kAdjustedWork)) return false;
  Atomically(*this, [&] {
    RequireWorkAsRead(d, s, kAdjustedWork);
    WriteAdjusted(d, s);
  });
  NoteStoredWork(d, s, kAdjustedWork);
  return true;
}

void DiseaseStore::WriteAdjusted(Tdisease& d, int s) {
  const Database::RowValue id = std::int64_t{d.InputId};
  Atomically(*this, [&] {
    for (int v = 0; v < kVariableCount; ++v) {
      Data.Dataset().Run("delete from " + IntermTable(v) + " where InputId=?" + SexCondition(s),
                         {id});
    }
    if (d.TrendsOn || d.TrendsEdited) {
      Data.ExecDataset("delete from Trends where InputId=?" + SexCondition(s), {id});
      for (int h = 0; h < kTrendHazardCount; ++h) {
        for (const Trendblok& block : d.Trends[h].Blocks) {
          Data.Dataset().InsertRow(
              "Trends", {d.DiseaseName, id, SexText(s), std::string(kTrendHazardNames[h]),
                         std::int64_t{block.Startt}, std::int64_t{block.Endt}, block.Waarde});
        }
      }
    }
    TableCursor& diseases = Data.KavrelTable1();
    for (int v = 0; v < kVariableCount; ++v) {
      const bool keep = d.InputPresent[v][s] || d.FromOutput[v][s];
      if (keep) InsertSeriesRow(*this, IntermTable(v), d, s, d.InputSeries[v][s]);
      d.Processed[v][s] = keep;
      diseases.SetBoolean(kProcessedFlagColumns[s][v], keep);
    }
    diseases.Post();
  });
}

void DiseaseStore::LoadOutputs(Tdisease& d) {
  UserDialogs::ErrorGroup errors(Dialogs, "Reading the results of " + d.DiseaseName);
  LoadAdjusted(d, kMales);
  LoadAdjusted(d, kFemales);
  std::array<std::array<bool, kSexCount>, kVariableCount> read{};
  for (int v = 0; v < kVariableCount; ++v) {
    QueryResult& rows = Data.QueryDataset("select * from " + OutputTable(v) + " where InputId=?",
                                          {std::int64_t{d.InputId}});
    for (rows.First(); !rows.Eof(); rows.Next()) {
      const int sex = SexOfText(rows.AsText(2));
      if (sex < 0) continue;
      NameTheRows(rows, Dialogs,
                  "result " + std::string(kVariableDisplayNames[v]) + " of " + d.DiseaseName +
                      " for " + SexText(sex));
      for (int a = 0; a <= MaxAge; ++a) d.OutputSeries[v][sex][a] = rows.AsDouble(3 + a);
      read[static_cast<std::size_t>(v)][static_cast<std::size_t>(sex)] = true;
    }
  }
  for (int sex = 0; sex < kSexCount; ++sex) {
    d.Intervals[static_cast<std::size_t>(sex)] =
        ReadOutputIntervals(Data.Dataset(), d.InputId, sex, MaxAge);
  }
  // A sex whose result flag is set has a row in every result table: one that is missing is said,
  // never shown as zeros.
  QueryResult& flags =
      Data.QueryDataset("select * from InputDiseases where InputId=?", {std::int64_t{d.InputId}});
  if (flags.RecordCount() == 0) return;
  std::array<bool, kSexCount> flagged{};
  for (int sex = 0; sex < kSexCount; ++sex) {
    flagged[static_cast<std::size_t>(sex)] = flags.AsBoolean(kOutputFlagColumns[sex]);
  }
  for (int sex = 0; sex < kSexCount; ++sex) {
    if (!flagged[static_cast<std::size_t>(sex)]) continue;
    for (int v = 0; v < kVariableCount; ++v) {
      if (read[static_cast<std::size_t>(v)][static_cast<std::size_t>(sex)]) continue;
      Dialogs.ShowError("The result " + std::string(kVariableDisplayNames[v]) + " of " +
                        d.DiseaseName + " for " + SexText(sex) + " is missing from " +
                        OutputTable(v) +
                        " although the disease is marked as calculated; calculate and save "
                        "it again");
    }
  }
}

void DiseaseStore::SaveOutputs(Tdisease& d, int s, bool withAdjusted) {
  const Database::RowValue id = std::int64_t{d.InputId};
  Atomically(*this, [&] {
    if (withAdjusted) WriteAdjusted(d, s);
    for (int v = 0; v < kVariableCount; ++v) {
      // Whatever the flags say, the disease keeps one result row per sex: the new one.
      Data.Dataset().Run("delete from " + OutputTable(v) + " where InputId=?" + SexCondition(s),
                         {id});
      InsertSeriesRow(*this, OutputTable(v), d, s, d.OutputSeries[v][s]);
    }
    // A result without intervals leaves none of an older one behind.
    WriteOutputIntervals(Data.Dataset(), d.InputId, s, d.Intervals[static_cast<std::size_t>(s)],
                         MaxAge);
    SetFlag(Data.KavrelTable1(), kOutputFlagColumns[s], true);
  });
}

DiseaseStore::SaveResultOutcome DiseaseStore::SaveResult(Tdisease& d, int s, bool withOptions,
                                                         bool withAdjusted, bool checkedByCaller) {
  TableCursor& diseases = Data.KavrelTable1();
  // The result, its adjusted inputs and trends, the flags and (withOptions) the calculation
  // options it was made with: one transaction, so that an interruption or a failure leaves the old
  // result with its options or the new one with its options, never a mix.
  const unsigned parts =
      kResultWork | (withAdjusted ? kAdjustedWork : 0U) | (withOptions ? kOptionsWork : 0U);
  const auto write = [&] {
    Atomically(*this, [&] {
      // Checked in the save's own transaction: no other program can change them in between.
      if (!checkedByCaller) {
        if (InputsChangedOnDisk(d)) throw DatabaseError(InputsChangedMessage(d));
        RequireWorkAsRead(d, s, parts);
      }
      SaveOutputs(d, s, withAdjusted);
      if (withOptions) d.CalcSettings.WriteToTable(s, Data, d.InputId);
    });
    if (!checkedByCaller) NoteStoredWork(d, s, parts);
  };
  if (!checkedByCaller && !MayWriteWork(d, s, parts)) return SaveResultOutcome::kCancelled;
  // Whether a result is stored, as the file says now (the cursor may have been read before
  // another program saved one).
  QueryResult flag = Data.Dataset().Query(
      "select " + std::string(kOutputFlagColumns[s]) + " from InputDiseases where InputId=?",
      {std::int64_t{d.InputId}});
  const bool stored =
      flag.RecordCount() > 0 ? flag.AsBoolean(0) : diseases.FieldBoolean(kOutputFlagColumns[s]);
  if (!stored) {
    write();
    return SaveResultOutcome::kSaved;
  }
  const DialogButton answer = Dialogs.Message(
      "Output for " + d.DiseaseName + " for " + SexText(s) + " already exists. Overwrite?",
      DialogKind::kConfirmation, DialogButton::kYes | DialogButton::kNo | DialogButton::kCancel);
  if (answer == DialogButton::kYes) {
    write();
    return SaveResultOutcome::kSaved;
  }
  if (answer != DialogButton::kNo) return SaveResultOutcome::kCancelled;

  const auto name = Dialogs.SaveAsName(d.DiseaseName);
  if (!name) return SaveResultOutcome::kCancelled;
  // A name must be given and must not be another disease's already: refused before anything is
  // written, so no disease ends up with two records.
  if (Trimmed(*name).empty()) {
    Dialogs.ShowError("A disease needs a name. Nothing was saved.");
    return SaveResultOutcome::kCancelled;
  }
  if (Data.QueryDataset("select InputId from InputDiseases where DiseaseName=?", {*name})
          .RecordCount() > 0) {
    Dialogs.ShowError("A disease named " + *name + " already exists. Nothing was saved.");
    return SaveResultOutcome::kCancelled;
  }
  const std::string oldName = d.DiseaseName;
  const std::int32_t oldId = d.InputId;
  const std::string oldInputs = d.StoredInputs;
  const auto oldWork = d.StoredWork;
  try {
    Atomically(*this, [&] {
      d.DiseaseName = *name;
      std::string insert =
          "insert into InputDiseases (DiseaseName, ICDcode, MIncidence,  MPrevalence, "
          "MRemission,  MCaseFatality,   MDuration,   MMortality,  MRRMortality,  "
          "MIncidenceproc,  MPrevalenceproc, MRemissionproc,  MCaseFatalityproc,   "
          "MDurationproc,   MMortalityproc,  MRRMortalityproc,    FIncidence,  FPrevalence, "
          "FRemission,  FCaseFatality,   FDuration,   FMortality,  FRRMortality,  "
          "FIncidenceproc,  FPrevalenceproc, FRemissionproc,  FCaseFatalityproc,   "
          "FDurationproc,   FMortalityproc,  FRRMortalityproc, IncidencePopRate) values (?, ?";
      std::vector<Database::RowValue> values{d.DiseaseName, d.ICDcode + " "};
      const auto truth = [&](bool on) {
        insert += ", ?";
        values.emplace_back(std::int64_t{on ? 1 : 0});
      };
      for (int sex = 0; sex < kSexCount; ++sex) {
        for (const auto* flags : {&d.InputPresent, &d.Processed}) {
          for (int v = 0; v < kVariableCount; ++v) truth((*flags)[v][sex]);
        }
      }
      truth(!d.IncidenceIsHazard);
      Data.ExecDataset(insert + ")", values);
      d.InputId = static_cast<std::int32_t>(
          Data.QueryDataset("select InputId from InputDiseases where DiseaseName=?",
                            {d.DiseaseName})
              .AsInteger(0));
      diseases.Refresh();
      diseases.Locate("InputID", std::to_string(d.InputId));
      for (int v = 0; v < kVariableCount; ++v) {
        for (const Tinputdat& row : d.InputRows[v][s]) {
          Data.Dataset().InsertRow(InputTable(v),
                                   {d.DiseaseName, std::int64_t{d.InputId}, SexText(s),
                                    std::int64_t{row.Lage}, std::int64_t{row.Hage}, row.Waarde});
        }
        WriteInputPrecision(Data.Dataset(), d.InputId, v, s, PrecisionRows(d.InputRows[v][s]));
      }
      // The new disease's inputs are those just written.
      d.StoredInputs = InputsFingerprint(Data.Dataset(), d.InputId);
      NoteStoredWork(d, s, kAllWork);
      write();
    });
  } catch (...) {
    d.DiseaseName = oldName;
    d.InputId = oldId;
    d.StoredInputs = oldInputs;
    d.StoredWork = oldWork;
    diseases.Locate("InputID", std::to_string(d.InputId));
    throw;
  }
  return SaveResultOutcome::kSavedUnderNewName;
}

bool LoadDiseaseUnderCursor(Tdisease& disease, DiseaseStore& store, int sex, unsigned parts) {
  TableCursor& diseases = store.Data.KavrelTable1();
  if (!diseases.Active() || diseases.RecordCount() == 0) return false;
  disease.TakeRecord(diseases);
  UserDialogs::ErrorGroup errors(store.Dialogs, "Reading the data of " + disease.DiseaseName);
  if ((parts & kOriginalInputs) != 0) store.LoadInputs(disease);
  if ((parts & kAdjustedInputs) != 0) {
    store.LoadProcessedFlags(disease);
    store.LoadAdjusted(disease, 1 - sex);
    store.LoadAdjusted(disease, sex);
  }
  // What this reading saw of each sex's stored work: a later save asks before writing over a
  // change another program made since.
  if ((parts & (kOriginalInputs | kAdjustedInputs)) != 0) {
    for (int s = 0; s < kSexCount; ++s) store.NoteStoredWork(disease, s, kAllWork);
  }
  if ((parts & kStoredOutputs) != 0) {
    for (int s = 0; s < kSexCount; ++s) {
      disease.Calculated[s] = diseases.FieldBoolean(kOutputFlagColumns[s]);
    }
    store.LoadOutputs(disease);
  }
  return true;
}

std::unique_ptr<Tdisease> DiseaseUnderCursor(DiseaseStore& store, int sex, unsigned parts) {
  TableCursor& diseases = store.Data.KavrelTable1();
  if (!diseases.Active() || diseases.RecordCount() == 0) return nullptr;
  auto disease = std::make_unique<Tdisease>(diseases.FieldText("DiseaseName"));
  LoadDiseaseUnderCursor(*disease, store, sex, parts);
  return disease;
}

std::string InputsChangedMessage(const Tdisease& disease) {
  return "The inputs of " + disease.DiseaseName +
         " were changed in the data set after they were read here (by another program or "
         "window): the result made from the old ones was not saved. Read the disease again and "
         "calculate anew.";
}

std::unique_ptr<Tdisease> CopyForCalculation(const Tdisease& from) {
  auto copy = std::make_unique<Tdisease>(from.DiseaseName);
  copy->InputId = from.InputId;
  copy->StoredInputs = from.StoredInputs;
  copy->StoredWork = from.StoredWork;
  copy->ICDcode = from.ICDcode;
  copy->InputRows = from.InputRows;
  copy->InputPresent = from.InputPresent;
  copy->FromOutput = from.FromOutput;
  copy->Processed = from.Processed;
  copy->InputSeries = from.InputSeries;
  copy->ModelSeries = from.ModelSeries;
  copy->IncidenceIsHazard = from.IncidenceIsHazard;
  copy->TrendsOn = from.TrendsOn;
  copy->TrendStart = from.TrendStart;
  copy->Trends = from.Trends;
  copy->CalcSettings = from.CalcSettings;
  return copy;
}

}  // namespace kavrel
