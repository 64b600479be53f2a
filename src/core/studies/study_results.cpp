#include "core/studies/study_results.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/base/csv_text.h"
#include "core/base/output_intervals.h"
#include "core/base/vocabulary.h"
#include "core/engine/disease.h"
#include "core/engine/disease_store.h"
#include "core/results/result_table.h"
#include "core/store/layout.h"
#include "core/store/table_cursor.h"

namespace kavrel {

std::vector<std::string> StudyVariableNames() {
  std::vector<std::string> names;
  for (auto name : kVariableDisplayNames) names.emplace_back(name);
  names[kRRMortality] = "RR mortality";  // as the output columns write it
  names.emplace_back("Incidence (population rate)");
  return names;
}

std::string StudyResultsHeader(bool wide) {
  if (!wide) return "Dataset,File,Disease,Sex,Age,Variable,Value,Lower,Upper\n";
  std::string header = "Dataset,File,Disease,Sex,Age";
  for (const std::string& name : StudyVariableNames()) header += ',' + CsvField(name);
  return header + '\n';
}

namespace {

// The lines of one sex of one disease's result.
void WriteSex(const Tdisease& disease, int sex, const std::string& head, int maxAge, bool wide,
              const std::vector<std::string>& names, std::ostream& out) {
  std::array<Series, kVariableCount + 1> series{};
  for (int v = 0; v < kVariableCount; ++v) series[v] = disease.OutputSeries[v][sex];
  series[kIncidence] = OutputIncidenceHazard(disease, sex);
  series[kVariableCount] = OutputIncidencePopulationRate(disease, sex);
  // The limits of each series where the result has them: the stored incidence interval belongs
  // to incidence as the input gave it (the hazard or the population rate).
  const OutputIntervals& intervals = disease.Intervals[static_cast<std::size_t>(sex)];
  const auto interval = [&](std::size_t v) -> int {
    if (!intervals.Present) return -1;
    if (v == kIncidence) return disease.IncidenceIsHazard ? kIncidence : -1;
    if (v == kVariableCount) return disease.IncidenceIsHazard ? -1 : kIncidence;
    return static_cast<int>(v);
  };
  for (int a = 0; a <= maxAge; ++a) {
    if (wide) {
      out << head << a;
      for (const Series& values : series) out << ',' << CsvNumber(values[a]);
      out << '\n';
      continue;
    }
    for (std::size_t v = 0; v < series.size(); ++v) {
      out << head << a << ',' << CsvField(names[v]) << ',' << CsvNumber(series[v][a]);
      if (const int limits = interval(v); limits >= 0) {
        out << ',' << CsvNumber(intervals.Lower[limits][a]) << ','
            << CsvNumber(intervals.Upper[limits][a]) << '\n';
      } else {
        out << ",,\n";
      }
    }
  }
}

}  // namespace

StudyDatasetResults WriteStudyResults(const StudyDataset& set,
                                      const std::vector<std::string>& wanted, bool wide,
                                      std::ostream& out) {
  StudyDatasetResults results;
  const std::vector<std::string> names = StudyVariableNames();
  TableCursor& diseases = set.Diseases;
  diseases.First();
  for (int k = 0; k < diseases.RecordCount(); ++k) {
    if (k > 0) diseases.Next();
    const std::string name = diseases.FieldText("DiseaseName");
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) {
      continue;
    }
    results.Found.push_back(name);
    if (!diseases.FieldBoolean("MOutput") && !diseases.FieldBoolean("FOutput")) continue;
    const auto disease = DiseaseUnderCursor(set.Store, kMales, kStoredOutputs);
    if (set.Failed && set.Failed()) {
      results.Unreadable = name;
      break;
    }
    for (int sex = 0; sex < kSexCount; ++sex) {
      if (!diseases.FieldBoolean(kOutputFlagColumns[sex])) continue;
      const std::string head = CsvField(set.Name) + ',' + CsvField(set.File) + ',' +
                               CsvField(name) + ',' + std::string(kSexNames[sex]) + ',';
      WriteSex(*disease, sex, head, set.MaxAge, wide, names, out);
    }
  }
  return results;
}

}  // namespace kavrel
