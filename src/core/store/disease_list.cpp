#include "core/store/disease_list.h"

#include <algorithm>
#include <cctype>

#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/input_precision_store.h"
#include "core/store/layout.h"
#include "core/store/output_intervals_store.h"
#include "core/store/table_cursor.h"

namespace kavrel {

std::string DiseaseNameKey(std::string_view name) {
  const auto first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  std::string key(name);
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

std::optional<std::string> SimilarDiseaseName(Database& dataset, const std::string& name,
                                              long long exceptInputId) {
  QueryResult stored = dataset.Query("select InputId, DiseaseName from InputDiseases");
  // An exact match first: the disease an import or a copy replaces.
  for (stored.First(); !stored.Eof(); stored.Next()) {
    if (stored.AsInteger(0) != exceptInputId && stored.AsText(1) == name) return name;
  }
  const std::string key = DiseaseNameKey(name);
  for (stored.First(); !stored.Eof(); stored.Next()) {
    if (stored.AsInteger(0) != exceptInputId && DiseaseNameKey(stored.AsText(1)) == key) {
      return stored.AsText(1);
    }
  }
  return std::nullopt;
}

namespace {

// The rows of a table the data set gets only when something is first saved in it: nothing when it
// is absent or holds none of the disease's rows, so that another disease's save that creates the
// table leaves this disease's fingerprint as it was.
void AppendOptionalRows(Database& dataset, const std::string& table, const std::string& select,
                        const std::vector<Database::RowValue>& values, std::string& text) {
  if (!dataset.HasTable(table)) return;
  std::string rows;
  dataset.AppendStamp(select, values, rows);
  if (rows != "|") text += rows;
}

}  // namespace

std::string InputsFingerprint(Database& dataset, long long inputId) {
  std::string fingerprint;
  for (int v = 0; v < kVariableCount; ++v) {
    dataset.AppendStamp("select Sex, Lage, Hage, Waarde from " + InputTable(v) +
                            " where InputId=? order by Sex, Lage, Hage",
                        {std::int64_t{inputId}}, fingerprint);
  }
  // The precision of the groups is part of the inputs (where the disease has some).
  std::string precision;
  AppendOptionalRows(dataset, kInputPrecisionTable,
                     std::string("select Variable, Sex, Lage, Hage, Kind, Count, Denominator, "
                                 "Lower, Upper from ") +
                         kInputPrecisionTable + " where InputId=? order by Variable, Sex, Lage",
                     {std::int64_t{inputId}}, precision);
  if (!precision.empty()) fingerprint += "precision:" + precision;
  return fingerprint;
}

std::string WorkFingerprint(Database& dataset, long long inputId, int sex, StoredWork part) {
  const std::vector<Database::RowValue> id{std::int64_t{inputId}};
  const std::string ofSex = " where InputId=?" + SexCondition(sex) + " order by rowid";
  std::string text = "w:";
  switch (part) {
    case StoredWork::kAdjusted: {
      std::string flags = "select IncidencePopRate";
      for (auto column : kProcessedFlagColumns.at(static_cast<std::size_t>(sex))) {
        flags.append(", ").append(column);
      }
      dataset.AppendStamp(flags + " from InputDiseases where InputId=?", id, text);
      for (int v = 0; v < kVariableCount; ++v) {
        dataset.AppendStamp("select * from " + IntermTable(v) + ofSex, id, text);
      }
      AppendOptionalRows(dataset, "Trends", "select * from Trends" + ofSex, id, text);
      break;
    }
    case StoredWork::kOptions:
      AppendOptionalRows(dataset, "CalculationOptions", "select * from CalculationOptions" + ofSex,
                         id, text);
      break;
    case StoredWork::kResult:
      dataset.AppendStamp("select " +
                              std::string(kOutputFlagColumns.at(static_cast<std::size_t>(sex))) +
                              " from InputDiseases where InputId=?",
                          id, text);
      for (int v = 0; v < kVariableCount; ++v) {
        dataset.AppendStamp("select * from " + OutputTable(v) + ofSex, id, text);
      }
      AppendOptionalRows(dataset, kOutputIntervalsTable,
                         std::string("select * from ") + kOutputIntervalsTable + ofSex, id, text);
      break;
  }
  return text;
}

const char* StoredWorkName(StoredWork part) {
  switch (part) {
    case StoredWork::kAdjusted:
      return "the adjusted inputs";
    case StoredWork::kOptions:
      return "the calculation options";
    case StoredWork::kResult:
      break;
  }
  return "the result";
}

std::string DiseaseNameTakenMessage(const std::string& existing) {
  return "A disease named \"" + existing +
         "\" exists already in this data set; choose another name";
}

std::vector<std::string> DiseaseListRows(TDataKavrel& data, DiseaseSort sort) {
  const char* order = sort == DiseaseSort::kId     ? " InputID"
                      : sort == DiseaseSort::kName ? " Diseasename"
                                                   : " ICDcode";
  QueryResult& rows = data.QueryDataset(
      std::string("select InputID, DiseaseName, ICDCode from InputDiseases order by") + order);
  std::vector<std::string> list;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    list.push_back("  " + rows.AsText(0) + "#" + "  " + rows.AsText(1) + "#" + "  " +
                   rows.AsText(2));
  }
  return list;
}

bool LocateListedDisease(TableCursor& diseases, std::string_view row) {
  if (row.empty()) return false;
  std::string id(row.substr(0, row.find('#')));
  id.erase(0, id.find_first_not_of(' '));
  return diseases.Locate("InputID", id);
}

std::vector<int> CheckListModel::CheckedRows() const {
  std::vector<int> rows;
  for (std::size_t k = 0; k < Checked.size(); ++k) {
    if (Checked[k]) rows.push_back(static_cast<int>(k));
  }
  return rows;
}

}  // namespace kavrel
