#include "core/analysis/analysis_storage.h"

#include "core/base/user_dialogs.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/layout.h"

namespace kavrel {

namespace {

struct SetText {
  std::string (*Table)(int);
  const char* Question;
  const char* CreateError;
  const char* Columns;
};

SetText TextOf(AnalysisSet set) {
  switch (set) {
    case AnalysisSet::kSense:
      return {&SenseTable, "Sensitivity data already exists. Overwrite?",
              "Error creating tables for sensitivity results.",
              " (DiseaseName char(50), InputId integer, Sex char(10), VarName char(50), Variant "
              "char(10)"};
    case AnalysisSet::kUncert:
      return {&UncertTable, "Uncertainty data already exists. Overwrite?",
              "Error creating tables for uncertainty results.",
              " (DiseaseName char(50), InputId integer, Sex char(10), Instance integer"};
    case AnalysisSet::kUncertSum:
      break;
  }
  return {&UncertSumTable, "Uncertainty summary data already exists. Overwrite?",
          "Error creating tables for summary uncertainty results.",
          " (DiseaseName char(50), InputId integer, Sex char(10), Interval float, Boundary "
          "char(10)"};
}

using Values = std::vector<Database::RowValue>;

// The values of a row: the head's, then each of the series' ages 0 ... maxAge.
Values WithAges(Values row, const Series& series, int maxAge) {
  for (int a = 0; a <= maxAge; ++a) row.emplace_back(series[a]);
  return row;
}

// " where" of one disease and sex, its id bound at the placeholder.
std::string SexWhere(int sex) { return " where InputId=?" + SexCondition(sex); }

// The disease's rows of the sex in the set's seven tables go, inside the store's transaction, so
// that an interruption leaves the old set or the new one and never none.
void DeleteRows(TDataKavrel& data, AnalysisSet set, int inputId, int sex) {
  const SetText text = TextOf(set);
  for (int v = 0; v < kVariableCount; ++v) {
    data.ExecDataset("delete from " + text.Table(v) + SexWhere(sex), {std::int64_t{inputId}});
  }
}

Values Head(const Tdisease& disease, int sex) {
  return {disease.DiseaseName, std::int64_t{disease.InputId},
          std::string(kSexNames.at(static_cast<std::size_t>(sex)))};
}

constexpr const char* kSeedTable = kUncertaintySeedsTable;

const char* SeedSetName(AnalysisSet set) {
  return set == AnalysisSet::kUncert ? "Full" : "Summary";
}

// The seed row's " where": the disease's id and the set's name bound (SeedKey).
std::string SeedWhere(int sex) { return SexWhere(sex) + " and Saved=?"; }
Values SeedKey(AnalysisSet set, int inputId) {
  return {std::int64_t{inputId}, std::string(SeedSetName(set))};
}

// Inside the store's transaction: the seed row of the set replaced by the run's, or removed when
// the run has none, so that a stored seed always belongs to the results stored beside it.
void ReplaceRunSeed(TDataKavrel& data, AnalysisSet set, const Tdisease& disease, int sex,
                    const UncertaintyRunSeed* seed) {
  if (!data.DatasetHasTable(kSeedTable)) {
    if (seed == nullptr) return;
    data.ExecDataset(CreateTableStatement(
        kSeedTable,
        " (DiseaseName char(50), InputId integer, Sex char(10), Saved char(10), Generator "
        "integer, Seed integer, Iterations integer, FromFit integer)"));
  }
  data.ExecDataset(std::string("delete from ") + kSeedTable + SeedWhere(sex),
                   SeedKey(set, disease.InputId));
  if (seed == nullptr) return;
  Values row = Head(disease, sex);
  row.insert(row.end(), {std::string(SeedSetName(set)), std::int64_t{seed->Generator},
                         std::int64_t{seed->Seed}, std::int64_t{seed->Iterations},
                         std::int64_t{seed->FromFit ? 1 : 0}});
  data.Dataset().InsertRow(kSeedTable, row);
}

}  // namespace

bool PrepareSet(AnalysisSet set, TDataKavrel& data, UserDialogs& dialogs, int inputId, int sex,
                int maxAge) {
  const SetText text = TextOf(set);
  const std::string first = text.Table(0);
  if (data.DatasetHasTable(first)) {
    if (data.QueryDataset("select DiseaseName from " + first + SexWhere(sex),
                          {std::int64_t{inputId}})
            .RecordCount() > 0) {
      return dialogs.Message(text.Question, DialogKind::kConfirmation,
                             DialogButton::kOK | DialogButton::kCancel) == DialogButton::kOK;
    }
    return true;
  }
  std::string columns = text.Columns;
  for (int a = 0; a <= maxAge; ++a) columns += ", A" + std::to_string(a) + " float not null";
  columns += ")";
  try {
    Database::Transaction transaction(data.Dataset());
    for (int v = 0; v < kVariableCount; ++v) {
      data.ExecDataset(CreateTableStatement(text.Table(v), columns));
      data.ExecDataset(CreateIndexStatement(text.Table(v), "InputID"));
    }
    transaction.Commit();
  } catch (const DatabaseError&) {
    dialogs.ShowError(text.CreateError);
    return false;
  }
  return true;
}

void StoreVariants(TDataKavrel& data, const Tdisease& disease, int sex, const Tsenssum& variants,
                   int maxAge) {
  Database::Transaction transaction(data.Dataset());
  DeleteRows(data, AnalysisSet::kSense, disease.InputId, sex);
  for (const auto& variant : variants.Variants) {
    for (int v = 0; v < kVariableCount; ++v) {
      Values head = Head(disease, sex);
      head.insert(head.end(), {variant.VarName, variant.Variant});
      data.Dataset().InsertRow(SenseTable(v), WithAges(head, variant.Outputs[v], maxAge));
    }
  }
  transaction.Commit();
}

void StoreRuns(TDataKavrel& data, const Tdisease& disease, int sex,
               const std::vector<Tresultin>& runs, int maxAge, const UncertaintyRunSeed* seed) {
  Database::Transaction transaction(data.Dataset());
  DeleteRows(data, AnalysisSet::kUncert, disease.InputId, sex);
  ReplaceRunSeed(data, AnalysisSet::kUncert, disease, sex, seed);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    for (int v = 0; v < kVariableCount; ++v) {
      Values head = Head(disease, sex);
      head.emplace_back(static_cast<std::int64_t>(k));
      data.Dataset().InsertRow(UncertTable(v), WithAges(head, runs[k].Outputs[v], maxAge));
    }
  }
  transaction.Commit();
}

void StoreSummary(TDataKavrel& data, const Tdisease& disease, int sex,
                  const Tuncertsummary& summary, int maxAge, const UncertaintyRunSeed* seed) {
  Database::Transaction transaction(data.Dataset());
  DeleteRows(data, AnalysisSet::kUncertSum, disease.InputId, sex);
  ReplaceRunSeed(data, AnalysisSet::kUncertSum, disease, sex, seed);
  for (const auto& interval : summary.Intervals) {
    for (int v = 0; v < kVariableCount; ++v) {
      for (int side = 0; side < 2; ++side) {
        Values head = Head(disease, sex);
        head.insert(head.end(), {interval.Level, std::string(side == 0 ? "Lower" : "Upper")});
        data.Dataset().InsertRow(UncertSumTable(v),
                                 WithAges(head, interval.Bounds[v][side], maxAge));
      }
    }
  }
  transaction.Commit();
}

std::optional<UncertaintyRunSeed> LoadRunSeed(TDataKavrel& data, AnalysisSet set, int inputId,
                                              int sex) {
  if (!data.DatasetHasTable(kSeedTable)) return std::nullopt;
  QueryResult& row =
      data.QueryDataset(std::string("select Generator, Seed, Iterations, FromFit from ") +
                            kSeedTable + SeedWhere(sex),
                        SeedKey(set, inputId));
  if (row.RecordCount() == 0) return std::nullopt;
  return UncertaintyRunSeed{static_cast<int>(row.AsInteger(0)),
                            static_cast<std::uint32_t>(row.AsInteger(1)),
                            static_cast<int>(row.AsInteger(2)), row.AsInteger(3) != 0};
}

std::string RunSeedText(const UncertaintyRunSeed& seed) {
  std::string text = "Seed ";
  text += std::to_string(seed.Seed);
  text += " (generator ";
  text += std::to_string(seed.Generator);
  text += ", ";
  text += std::to_string(seed.Iterations);
  text += seed.FromFit ? " iterations from the fit)" : " iterations)";
  return text;
}

}  // namespace kavrel
