#include "core/exchange/copy_disease.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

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
#include "core/store/table_cursor.h"

namespace kavrel {

namespace {

// The highest age of a data set file from the width of its processed-input tables.
int ProbeWidth(Database& db) {
  int found = 0;
  for (int n = 65; n <= 110; n += 5) {
    try {
      db.Query("select A" + std::to_string(n) + " from IntermIncidence");
      found = n;
    } catch (const DatabaseError&) {
      break;
    }
  }
  return found;
}

// A row of one series over ages 0 ... maxAge after the disease's name, id and sex.
std::vector<Database::RowValue> SeriesRow(std::vector<Database::RowValue> head,
                                          const Series& series, int maxAge) {
  for (int a = 0; a <= maxAge; ++a) head.emplace_back(series[a]);
  return head;
}

// The columns of a disease's record that go over as they are stored, after its name, ICD code
// and remarks: the flags of its inputs, results and adjusted inputs, and whether incidence is a
// rate in the whole population.
constexpr char kCopiedColumns[] =
    "DiseaseName, ICDcode, Remarks, MIncidence,  MPrevalence, MRemission,  MCaseFatality,   "
    "MDuration,   MMortality,  MRRMortality,  MOutput, MIncidenceproc,  MPrevalenceproc, "
    "MRemissionproc,  MCaseFatalityproc,   MDurationproc,   MMortalityproc,  "
    "MRRMortalityproc,    FIncidence,  FPrevalence, FRemission,  FCaseFatality,   FDuration,   "
    "FMortality,  FRRMortality,    FOutput, FIncidenceproc,  FPrevalenceproc, FRemissionproc,  "
    "FCaseFatalityproc,   FDurationproc,   FMortalityproc,  FRRMortalityproc, IncidencePopRate";
constexpr int kCopiedColumnCount = 34;

// Everything stored of the disease to be copied, read before any destination is written.
struct SourceDisease {
  explicit SourceDisease(const std::string& name) : Disease(name) {}
  // The record's values for kCopiedColumns, under the destination's name.
  std::vector<Database::RowValue> Record;
  Tdisease Disease;
  std::array<std::array<Ttrendhazard, kTrendHazardCount>, kSexCount> Trends;
  std::array<bool, kSexCount> HasResults{};
  std::array<int, kVariableCount> Units{};  // "Rates per:" of each variable
};

// The source disease read whole. A value that cannot be read stops the copy before any
// destination is written (DatabaseError): a copy never carries zeros in the place of figures.
std::unique_ptr<SourceDisease> ReadSource(TDataKavrel& data, UserDialogs& dialogs, int sourceMaxAge,
                                          const std::string& source,
                                          const std::string& destinationName) {
  QueryResult& row = data.QueryDataset("select * from InputDiseases where DiseaseName=?", {source});
  if (row.RecordCount() == 0) throw DatabaseError("The data set has no disease named " + source);
  const int sourceId = static_cast<int>(row.AsInteger(0));
  auto read = std::make_unique<SourceDisease>(source);
  // The texts go over exactly as they are stored; the flags as the truth values they hold.
  read->Record = {destinationName, row.AsText(2), row.AsText(3)};
  for (int k = 4; k <= kCopiedColumnCount && k < row.FieldCount(); ++k) {
    read->Record.emplace_back(std::int64_t{row.AsBoolean(k) ? 1 : 0});
  }

  const int errorsBefore = dialogs.ErrorsShown();
  TableCursor& diseases = data.KavrelTable1();
  diseases.Locate("InputId", std::to_string(sourceId));
  Tdisease& disease = read->Disease;
  disease.TakeRecord(diseases);
  DiseaseStore store{data, dialogs, sourceMaxAge};
  {
    // All errors of the reading in one box.
    UserDialogs::ErrorGroup errors(dialogs, "Reading the disease " + source);
    store.LoadInputs(disease);
    store.LoadProcessedFlags(disease);
    store.LoadOutputs(disease);
    for (int s = 0; s < kSexCount; ++s) {
      store.LoadTrends(disease, s);
      read->Trends[s] = disease.Trends;
      disease.CalcSettings.LoadFromTable(s, data, sourceId);
    }
    for (int s = 0; s < kSexCount; ++s) {
      read->HasResults[s] = diseases.FieldBoolean(kOutputFlagColumns[s]);
    }
    for (int v = 0; v < kVariableCount; ++v) read->Units[v] = StoredRatesIndex(data, sourceId, v);
  }
  if (const int errors = dialogs.ErrorsShown() - errorsBefore; errors > 0) {
    throw DatabaseError("The disease " + source + " could not be read completely (" +
                        std::to_string(errors) + " error" + (errors == 1 ? "" : "s") +
                        "); nothing was copied.");
  }
  return read;
}

// Refused (DatabaseError) when the destination's collection marks it read-only.
void RefuseReadOnly(const CopyDestination& destination, Database* collection) {
  if (collection == nullptr || destination.DatasetName.empty()) return;
  auto flag = collection->Query("select ReadOnly from datasets where DataSetName=?",
                                {destination.DatasetName});
  if (flag.RecordCount() > 0 && flag.AsBoolean(0)) {
    throw DatabaseError(ReadOnlyDatasetMessage(destination.DatasetName));
  }
}

// The destination's highest age: as given, else as its collection lists it, else the width of
// its tables. Refused (DatabaseError) when none can be found.
int DestinationHighestAge(const CopyDestination& destination, Database& db, Database* collection) {
  int maxAge = destination.HighestAge;
  if (maxAge <= 0 && collection != nullptr && !destination.DatasetName.empty()) {
    auto highest = collection->Query("select HighestAge from datasets where DataSetName=?",
                                     {destination.DatasetName});
    if (highest.RecordCount() > 0) maxAge = static_cast<int>(highest.AsInteger(0));
  }
  if (maxAge <= 0) maxAge = ProbeWidth(db);
  if (maxAge <= 0 || maxAge > kHighestPossibleAge) {
    throw DatabaseError("the highest age of the data set cannot be found");
  }
  return maxAge;
}

// The disease's record under the name d: written over a disease of that name (keeping its id;
// its analyses, made from its old inputs, deleted) or added. Its id.
int WriteRecord(Database& db, const std::string& d, const std::vector<Database::RowValue>& record) {
  std::string marks;
  for (std::size_t k = 0; k < record.size(); ++k) marks += k == 0 ? "?" : ", ?";
  auto existing =
      db.Query("select InputId, DiseaseName from InputDiseases where DiseaseName=?;", {d});
  if (existing.RecordCount() > 0) {
    const int id = static_cast<int>(existing.AsInteger(0));
    db.Exec("delete from InputDiseases where InputId=?;", {std::int64_t{id}});
    DeleteAnalyses(db, id);
    std::vector<Database::RowValue> values{std::int64_t{id}};
    values.insert(values.end(), record.begin(), record.end());
    db.Exec(std::string("insert into InputDiseases (InputId, ") + kCopiedColumns + ") values (?, " +
                marks + ");",
            values);
    return id;
  }
  db.Exec(std::string("insert into InputDiseases (") + kCopiedColumns + ") values (" + marks + ");",
          record);
  return static_cast<int>(
      db.Query("select InputId from InputDiseases where DiseaseName=?;", {d}).AsInteger(0));
}

// Everything of the source written under the destination's disease `id`, named d, over ages
// 0 ... maxAge: inputs with their precision, adjusted inputs, results with their intervals,
// trends, options and units.
void WriteCopy(Database& db, const SourceDisease& source, const std::string& d, int id,
               int maxAge) {
  const Tdisease& disease = source.Disease;
  const std::int64_t key = id;
  const auto head = [&](int s) {
    return std::vector<Database::RowValue>{d, key,
                                           std::string(kSexNames[static_cast<std::size_t>(s)])};
  };
  for (int v = 0; v < kVariableCount; ++v) {
    db.Exec("delete from " + InputTable(v) + " where InputId=?;", {key});
    for (int s = 0; s < kSexCount; ++s) {
      if (!disease.InputPresent[v][s]) continue;
      for (const Tinputdat& r : disease.InputRows[v][s]) {
        auto row = head(s);
        row.insert(row.end(), {std::int64_t{r.Lage}, std::int64_t{r.Hage}, r.Waarde});
        db.InsertRow(InputTable(v), row);
      }
    }
    for (int s = 0; s < kSexCount; ++s) {
      std::vector<PrecisionRow> precision;
      if (disease.InputPresent[v][s]) {
        for (const Tinputdat& r : disease.InputRows[v][s]) {
          precision.push_back({r.Lage, r.Hage, r.Precision});
        }
      }
      WriteInputPrecision(db, id, v, s, precision);
    }
  }
  for (int v = 0; v < kVariableCount; ++v) {
    db.Exec("delete from " + IntermTable(v) + " where InputId=?;", {key});
    for (int s = 0; s < kSexCount; ++s) {
      if (!disease.Processed[v][s]) continue;
      db.InsertRow(IntermTable(v), SeriesRow(head(s), disease.InputSeries[v][s], maxAge));
    }
  }
  for (int v = 0; v < kVariableCount; ++v) {
    db.Exec("delete from " + OutputTable(v) + " where InputId=?;", {key});
    for (int s = 0; s < kSexCount; ++s) {
      if (!source.HasResults[s]) continue;  // a sex without results gets no result rows
      db.InsertRow(OutputTable(v), SeriesRow(head(s), disease.OutputSeries[v][s], maxAge));
    }
  }
  for (int s = 0; s < kSexCount; ++s) {
    WriteOutputIntervals(
        db, id, s,
        source.HasResults[s] ? disease.Intervals[static_cast<std::size_t>(s)] : OutputIntervals{},
        maxAge);
  }
  // Each sex's own trend blocks.
  db.Exec("delete from Trends where InputId=?", {key});
  for (int s = 0; s < kSexCount; ++s) {
    for (int h = 0; h < kTrendHazardCount; ++h) {
      for (const Trendblok& block : source.Trends[s][h].Blocks) {
        auto row = head(s);
        row.insert(row.end(), {std::string(kTrendHazardNames[static_cast<std::size_t>(h)]),
                               std::int64_t{block.Startt}, std::int64_t{block.Endt}, block.Waarde});
        db.InsertRow("Trends", row);
      }
    }
  }
  if (db.HasTable("CalculationOptions")) {
    AddFitMethodColumns(db);
    db.Exec("delete from CalculationOptions where InputId=?;", {key});
  } else {
    db.Exec(kCreateCalculationOptions);
    db.Exec(CreateIndexStatement("CalculationOptions", "InputID"));
  }
  for (int s = 0; s < kSexCount; ++s) disease.CalcSettings.Insert(db, s, id);
  WriteRatesIndexes(db, id, source.Units);
}

}  // namespace

std::vector<CopyOutcome> CopyDisease(TDataKavrel& data, UserDialogs& dialogs, int sourceMaxAge,
                                     const std::string& source, const std::string& destinationName,
                                     const std::vector<CopyDestination>& destinations,
                                     Database* collection) {
  if (source.empty()) {
    dialogs.ShowInformation(kSelectSourceMessage);
    return {};
  }
  if (destinations.empty()) {
    dialogs.ShowInformation(kSelectDestinationsMessage);
    return {};
  }
  const std::string& d = destinationName;
  const std::unique_ptr<SourceDisease> read =
      ReadSource(data, dialogs, sourceMaxAge, source, destinationName);
  std::vector<CopyOutcome> outcomes;
  for (const CopyDestination& destination : destinations) {
    CopyOutcome outcome;
    outcome.File = destination.File;
    try {
      RefuseReadOnly(destination, collection);
      Database db = Database::Open(destination.File);
      const int maxAge = DestinationHighestAge(destination, db, collection);
      // A disease of the same name is replaced; one whose name differs only in letter case would
      // make two diseases of one name.
      if (auto taken = SimilarDiseaseName(db, d); taken && *taken != d) {
        throw DatabaseError(DiseaseNameTakenMessage(*taken));
      }
      Database::Transaction transaction(db);
      const int id = WriteRecord(db, d, read->Record);
      WriteCopy(db, *read, d, id, maxAge);
      transaction.Commit();
      outcome.InputId = id;
      outcome.Copied = true;
    } catch (const std::exception& e) {
      outcome.Error = e.what();
    }
    outcomes.push_back(std::move(outcome));
  }
  data.KavrelTable1().Refresh();
  return outcomes;
}

CopyDestination DestinationInOpenCollection(TDataKavrel& data, const std::string& file) {
  CopyDestination destination{file, "", 0};
  if (!data.CollectionIsOpen()) return destination;
  QueryResult& rows = data.QueryCollection("select DataSetName, DataBaseName from Datasets");
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::error_code error;
    if (std::filesystem::equivalent(rows.AsText(1), file, error)) {
      destination.DatasetName = rows.AsText(0);
    }
  }
  return destination;
}

CopyWindow::CopyWindow(TDataKavrel& data, UserDialogs& dialogs) : data_(data), dialogs_(dialogs) {}

CopyWindow::~CopyWindow() = default;

void CopyWindow::Open(int maxAge) {
  maxAge_ = maxAge;
  Diseases.clear();
  QueryResult& rows =
      data_.QueryDataset("select DiseaseName from InputDiseases order by DiseaseName");
  for (rows.First(); !rows.Eof(); rows.Next()) Diseases.push_back(rows.AsText(0));
}

bool CopyWindow::ChooseCollection(const std::string& collectionFile) {
  Close();
  try {
    collection_ = std::make_unique<Database>(Database::Open(collectionFile));
    QueryResult rows =
        collection_->Query("select datasetname, databasename from datasets order by datasetname");
    for (rows.First(); !rows.Eof(); rows.Next()) {
      Datasets.push_back({rows.AsText(0), rows.AsText(1)});
    }
    return true;
  } catch (const std::exception& error) {
    Close();
    dialogs_.ShowError(error.what());
    return false;
  }
}

bool CopyWindow::Copy(const std::string& source, const std::string& destinationName,
                      const std::vector<int>& rows) {
  if (source.empty()) {
    dialogs_.ShowInformation(kSelectSourceMessage);
    return false;
  }
  std::vector<CopyDestination> destinations;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(Datasets.size())) continue;
    const ListedDataset& listed = Datasets[static_cast<std::size_t>(row)];
    destinations.push_back({listed.File, listed.Name, 0});
  }
  if (destinations.empty()) {
    dialogs_.ShowInformation(kSelectDestinationsMessage);
    return false;
  }
  // The disease would be copied onto itself.
  if (destinationName == source && data_.DatasetIsOpen()) {
    for (const CopyDestination& destination : destinations) {
      std::error_code error;
      if (destination.File == data_.DatasetFile() ||
          std::filesystem::equivalent(destination.File, data_.DatasetFile(), error)) {
        dialogs_.ShowInformation(kCopyOntoItselfMessage);
        return false;
      }
    }
  }
  std::vector<CopyOutcome> outcomes;
  try {
    outcomes = CopyDisease(data_, dialogs_, maxAge_, source, destinationName, destinations,
                           collection_.get());
    // A destination may be the open data set itself.
    data_.KavrelTable1().Refresh();
  } catch (const std::exception& error) {
    dialogs_.ShowError(error.what());
    return false;
  }
  std::string failed;
  for (const CopyOutcome& outcome : outcomes) {
    if (!outcome.Copied) failed += "\n" + outcome.File + ": " + outcome.Error;
  }
  if (!failed.empty()) {
    dialogs_.ShowWarning("The disease could not be copied to:" + failed);
    return false;
  }
  return true;
}

void CopyWindow::Close() {
  collection_.reset();
  Datasets.clear();
}

}  // namespace kavrel
