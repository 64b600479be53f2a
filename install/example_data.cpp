#include "example_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/messages_log.h"
#include "core/base/user_dialogs.h"
#include "core/base/vocabulary.h"
#include "core/engine/calc_settings.h"
#include "core/engine/demo_disease.h"
#include "core/engine/disease.h"
#include "core/engine/fit_report.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/datasets.h"
#include "core/store/input_precision_store.h"
#include "core/store/layout.h"

namespace kavrel::install {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxAge = kExampleHighestAge;

// Rounds to the given number of significant digits, as a published table would.
double Published(double value, int digits = 3) {
  if (value == 0.0 || !std::isfinite(value)) return 0.0;
  const double scale = std::pow(10.0, digits - 1 - std::floor(std::log10(std::fabs(value))));
  return std::round(value * scale) / scale;
}

struct Group {
  int lage;
  int hage;  // first age after the group; kMaxAge + 1 for the open top group
};

// 0, 1-4, 5-9, ... 95-99, 100+ for the population tables.
std::vector<Group> LifeTableGroups() {
  std::vector<Group> groups = {{0, 1}, {1, 5}};
  for (int a = 5; a < kMaxAge; a += 5) groups.push_back({a, a + 5});
  groups.push_back({kMaxAge, kMaxAge + 1});
  return groups;
}

// 0-4, 5-9, ... 95-99, 100+ for the disease inputs.
std::vector<Group> FiveYearGroups() {
  std::vector<Group> groups;
  for (int a = 0; a < kMaxAge; a += 5) groups.push_back({a, a + 5});
  groups.push_back({kMaxAge, kMaxAge + 1});
  return groups;
}

// A weighted mean of a single-year series over a group.
double GroupMean(const Series& values, const Series& weights, const Group& g) {
  double sum = 0.0;
  double weight = 0.0;
  for (int a = g.lage; a < g.hage; ++a) {
    sum += values[a] * weights[a];
    weight += weights[a];
  }
  return weight > 0.0 ? sum / weight : 0.0;
}

// A population of about ten million: survivors of slowly growing birth cohorts.
std::array<Series, kSexCount> Population(const std::array<Series, kSexCount>& mortality) {
  std::array<Series, kSexCount> population{};
  double total = 0.0;
  for (int s = 0; s < kSexCount; ++s) {
    const double births = s == kMales ? 0.512 : 0.488;
    double alive = births;
    for (int a = 0; a <= kMaxAge; ++a) {
      // Person-years lived in the year of age, in cohorts born 0.4 % fewer each year back.
      const double surviving = alive * std::exp(-mortality[s][a]);
      population[s][a] = 0.5 * (alive + surviving) * std::exp(-0.004 * a);
      alive = surviving;
      total += population[s][a];
    }
  }
  for (auto& series : population) {
    for (double& n : series) n = std::round(n * 10.0e6 / total);
  }
  return population;
}

struct ExampleDisease {
  std::string name;
  std::string icd;
  std::string notes;
  // Single-year hazards per sex: incidence, remission, case fatality.
  std::function<void(int sex, int age, double& incidence, double& remission, double& fatality)>
      hazards;
  std::vector<Variable> inputs;
  bool incidencePopRate = false;
  bool adjustedInputs = false;
  double incidenceTrend = 1.0;        // yearly factor over the last 20 years; 1 for none
  std::string incidenceMaximum = {};  // the stored maximum of the fitted incidence; empty: default
};

std::vector<ExampleDisease> Diseases() {
  std::vector<ExampleDisease> list;
  list.push_back({"Asthma",
                  "J45 ",
                  "Synthetic example. Input: incidence, remission and case fatality, so the "
                  "model needs no fitting.",
                  [](int s, int a, double& i, double& r, double& f) {
                    i = (s == kMales ? 0.0040 : 0.0030) * std::exp(-0.03 * a) + 0.0008;
                    r = 0.08 * std::exp(-0.02 * a);
                    f = 0.0002 * std::exp(0.06 * a);
                  },
                  {kIncidence, kRemission, kCaseFatality}});
  list.push_back({"Ischaemic heart disease",
                  "I20-I25 ",
                  "Synthetic example. Input: prevalence, disease mortality and remission 0; "
                  "incidence and case fatality are fitted. Incidence in men passes 0.1 a year "
                  "after age 95, so its maximum is set to 0.5 in the calculation options.",
                  [](int s, int a, double& i, double& r, double& f) {
                    i = (s == kMales ? 1.0 : 0.55) * 0.00003 * std::exp(0.085 * a);
                    r = 0.0;
                    f = 0.004 * std::exp(0.05 * a);
                  },
                  {kPrevalence, kMortality, kRemission},
                  false,
                  false,
                  1.0,
                  "0.5"});
  list.push_back({"Colorectal cancer",
                  "C18-C20 ",
                  "Synthetic example. Input: incidence as a rate in the whole population, "
                  "remission (cure) and case fatality.",
                  [](int s, int a, double& i, double& r, double& f) {
                    i = (s == kMales ? 1.0 : 0.75) * 0.0000045 * std::exp(0.085 * a);
                    r = 0.09;
                    f = 0.05 + 0.001 * std::exp(0.05 * a);
                  },
                  {kIncidence, kRemission, kCaseFatality},
                  true});
  list.push_back({"Diabetes mellitus",
                  "E10-E14 ",
                  "Synthetic example. Input: prevalence, duration and relative risk of "
                  "mortality.",
                  [](int s, int a, double& i, double& r, double& f) {
                    i = 0.0001 + (s == kMales ? 1.0 : 0.85) * 0.00035 * std::exp(0.045 * a);
                    r = 0.0;
                    f = 0.0008 * std::exp(0.055 * a);
                  },
                  {kPrevalence, kDuration, kRRMortality}});
  list.push_back({"Stroke",
                  "I60-I69 ",
                  "Synthetic example. Input: incidence, remission and case fatality with "
                  "stored adjusted (single-year) inputs, and a fall of incidence of 1.5 % a "
                  "year over the last 20 years.",
                  [](int s, int a, double& i, double& r, double& f) {
                    i = (s == kMales ? 1.0 : 0.8) * 0.000012 * std::exp(0.085 * a);
                    r = 0.05;
                    f = 0.01 * std::exp(0.035 * a);
                  },
                  {kIncidence, kRemission, kCaseFatality},
                  false,
                  true,
                  // A fall of 1.5 % a year as the trend window stores it: the exact inverse of
                  // a rise of 1.5 %, so the window shows it back as "-1.5".
                  1.0 / 1.015});
  return list;
}

// A row of one series over the example's ages after the disease's name, id and sex.
std::vector<Database::RowValue> SeriesRow(std::vector<Database::RowValue> head,
                                          const Series& series) {
  for (int a = 0; a <= kMaxAge; ++a) head.emplace_back(series[a]);
  return head;
}

void WriteDisease(Database& db, const ExampleDisease& example, int id,
                  const std::array<Series, kSexCount>& mortality,
                  const std::array<Series, kSexCount>& population, bool counts = false) {
  MessagesLog log;
  const ModelEnvironment env{kMaxAge, mortality, log};
  Tdisease disease(example.name);
  for (int s = 0; s < kSexCount; ++s) {
    for (int a = 0; a <= kMaxAge; ++a) {
      example.hazards(s, a, disease.InputSeries[kIncidence][s][a],
                      disease.InputSeries[kRemission][s][a],
                      disease.InputSeries[kCaseFatality][s][a]);
    }
  }

  const std::string& name = example.name;
  std::string flags;
  std::vector<Database::RowValue> flagValues;
  for (int s = 0; s < kSexCount; ++s) {
    disease.Trends[0].Blocks.clear();  // the trend belongs to the sex calculated
    if (example.incidenceTrend != 1.0) {
      disease.Trends[0].Blocks = {{-20, 0, example.incidenceTrend}};
    }
    const ModelResult model = CalculatePlain(ProblemOf(disease, s, true), env, false);
    const std::string sex(kSexNames[static_cast<size_t>(s)]);
    const std::vector<Database::RowValue> head{name, std::int64_t{id}, sex};
    for (Variable v : example.inputs) {
      Series values = model.Model[v][s];
      if (v == kIncidence && example.incidencePopRate) {
        // New cases per person in the whole population: the hazard among the healthy times
        // the share that is healthy.
        for (int a = 0; a <= kMaxAge; ++a) values[a] *= 1.0 - model.Model[kPrevalence][s][a];
      }
      // Each group's figure as an office publishes it: events over the person-years of those
      // at risk (the healthy for incidence, the diseased for remission, case fatality and RR
      // mortality, the new cases for a duration, everybody for the rest).
      const bool hazard = !(v == kIncidence && example.incidencePopRate);
      const Series& incidence = hazard ? model.Model[kIncidence][s] : values;
      std::vector<PrecisionRow> precision;
      for (const Group& g : FiveYearGroups()) {
        double value = Published(GroupFigure(v, values, model.Model[kPrevalence][s], incidence,
                                             hazard, g.lage, g.hage, kMaxAge, &population[s]));
        // With counts, as a register gives them: the events among the person-years at risk
        // (a rate) or the cases among the persons (a prevalence); a duration and an RR
        // mortality, which are no counts, with a 95 % interval of a fifth either side.
        if (counts && value > 0.0) {
          PrecisionRow row{g.lage, g.hage, {}};
          if (v == kDuration || v == kRRMortality) {
            row.Precision = {InputPrecision::Kind::kInterval, 0.0, 0.0, value / 1.2, value * 1.2};
          } else {
            double persons = 0.0;
            for (int a = g.lage; a < g.hage && a <= kMaxAge; ++a) {
              persons += population[s][a] *
                         RiskShare(v, model.Model[kPrevalence][s][a], incidence[a], hazard);
            }
            persons = std::round(persons);
            if (persons >= 1.0) {
              row.Precision = {InputPrecision::Kind::kCount, std::round(value * persons), persons,
                               0.0, 0.0};
              value = row.Precision.Count / persons;
            }
          }
          if (row.Precision.Known()) precision.push_back(row);
        }
        auto row = head;
        row.insert(row.end(), {std::int64_t{g.lage}, std::int64_t{g.hage}, value});
        db.InsertRow(InputTable(v), row);
      }
      if (!precision.empty()) WriteInputPrecision(db, id, v, s, precision);
      flags.append(", ").append(kInputFlagColumns[static_cast<size_t>(s)][v]).append("=?");
      flagValues.emplace_back(std::int64_t{1});
      if (example.adjustedInputs) {
        db.InsertRow(IntermTable(v), SeriesRow(head, disease.InputSeries[v][s]));
        flags.append(", ").append(kProcessedFlagColumns[static_cast<size_t>(s)][v]).append("=?");
        flagValues.emplace_back(std::int64_t{1});
      }
    }
    if (example.incidenceTrend != 1.0) {
      auto row = head;
      row.insert(row.end(), {std::string("Incidence"), std::int64_t{-20}, std::int64_t{0},
                             example.incidenceTrend});
      db.InsertRow("Trends", row);
    }
    if (example.incidenceTrend != 1.0 || !example.incidenceMaximum.empty()) {
      Tcalcsettings options;
      CalcOptions& stored = options.Records.at(static_cast<std::size_t>(s));
      stored.ApplyTrends = example.incidenceTrend != 1.0;
      if (!example.incidenceMaximum.empty()) stored.MaximumValue[0] = example.incidenceMaximum;
      options.Insert(db, s, id);
    }
  }
  db.Exec("insert into InputDiseases (InputId, DiseaseName, ICDcode, Remarks) values (?, ?, ?, ?)",
          {std::int64_t{id}, name, example.icd, example.notes});
  std::vector<Database::RowValue> values{std::int64_t{example.incidencePopRate ? 1 : 0}};
  values.insert(values.end(), flagValues.begin(), flagValues.end());
  values.emplace_back(std::int64_t{id});
  db.Exec("update InputDiseases set IncidencePopRate=?" + flags + " where InputId=?", values);
}

}  // namespace

void BuildTemplates(const std::string& programDir) {
  const fs::path templates = fs::path(programDir) / "Templates";
  fs::create_directories(templates);
  BuildInputTemplate((templates / "KavrelInputTemplate.mdb").string());
  BuildCollectionTemplate((templates / "KavrelCollectionTemplate.mdb").string());
}

namespace {

// The variation of one data set of a study: its mortality level and its population size.
struct DatasetVariation {
  double mortality = 1.0;
  double persons = 10.0e6;
};

// Writes a data set file of the example's layout: mortality, population and the diseases.
void WriteDatasetFile(TDataKavrel& module, const std::string& file,
                      const std::vector<ExampleDisease>& diseases,
                      const DatasetVariation& variation, bool counts = false) {
  module.OpenDataset(file);
  Database& db = module.Dataset();
  {
    Database::Transaction transaction(db);
    CreateSeriesTables(db, kMaxAge);
    auto mortality = DemoAllCauseMortality(kMaxAge);
    for (auto& series : mortality) {
      for (double& m : series) m = std::min(1.0, m * variation.mortality);
    }
    auto population = Population(mortality);
    for (auto& series : population) {
      for (double& n : series) n = std::round(n * variation.persons / 10.0e6);
    }
    for (const Group& g : LifeTableGroups()) {
      const auto at = [&](int s) {
        return GroupMean(mortality[static_cast<size_t>(s)], population[static_cast<size_t>(s)], g);
      };
      InsertPopulationGroup(db, "TotalMortality", g.lage, g.hage, Published(at(kMales), 4),
                            Published(at(kFemales), 4));
      double males = 0.0;
      double females = 0.0;
      for (int a = g.lage; a < g.hage; ++a) {
        males += population[kMales][a];
        females += population[kFemales][a];
      }
      InsertPopulationGroup(db, "Population", g.lage, g.hage, males, females);
    }
    db.Exec(kCreateCalculationOptions);
    db.Exec(CreateIndexStatement("CalculationOptions", "InputID"));
    int id = 0;
    for (const auto& disease : diseases) {
      WriteDisease(db, disease, ++id, mortality, population, counts);
    }
    transaction.Commit();
  }
  module.CloseDataset();
}

TDataKavrel& ModuleOnTemplates(TDataKavrel& module, const std::string& programDir) {
  const fs::path templates = fs::path(programDir) / "Templates";
  module.InputTemplatePath = (templates / "KavrelInputTemplate.mdb").string();
  module.CollectionTemplatePath = (templates / "KavrelCollectionTemplate.mdb").string();
  return module;
}

// A uniform number in [low, high) from the generator.
double Uniform(std::mt19937& random, double low, double high) {
  return low + (high - low) * (static_cast<double>(random()) + 0.5) / 4294967296.0;
}

// Disease k of a study: the example's kind k mod 5 with its levels and age slopes varied.
ExampleDisease StudyDisease(const std::vector<ExampleDisease>& kinds, int k, std::mt19937& random) {
  ExampleDisease disease = kinds[static_cast<size_t>(k) % kinds.size()];
  disease.name.append(" ").append(std::to_string(k / static_cast<int>(kinds.size()) + 1));
  disease.notes = "Synthetic study disease, a variation of the example's " +
                  kinds[static_cast<size_t>(k) % kinds.size()].name + ".";
  const double incidence = std::exp(Uniform(random, -0.5, 0.5));
  const double slope = Uniform(random, -0.008, 0.008);
  const double remission = std::exp(Uniform(random, -0.3, 0.3));
  const double fatality = std::exp(Uniform(random, -0.4, 0.4));
  const auto base = disease.hazards;
  disease.hazards = [=](int s, int a, double& i, double& r, double& f) {
    base(s, a, i, r, f);
    i *= incidence * std::exp(slope * (a - 50));
    r *= remission;
    f *= fatality;
  };
  return disease;
}

}  // namespace

void BuildExampleData(const std::string& programDir, const std::string& dataDir) {
  const fs::path templates = fs::path(programDir) / "Templates";
  const fs::path data = fs::path(dataDir) / "data";
  fs::create_directories(data);
  const std::string example = (data / "Example.mdb").string();
  const std::string local = (fs::path(dataDir) / "KavrelLocal.mdb").string();
  fs::remove(example);
  fs::remove(local);

  ScriptedDialogs dialogs;  // nothing is asked while building
  TDataKavrel module(dialogs);
  ModuleOnTemplates(module, programDir);
  if (!module.NewDatasetFile(example) || !module.NewCollectionFile(local)) {
    throw InOutError("Cannot copy the templates from " + templates.string());
  }
  WriteDatasetFile(module, example, Diseases(), {});
  module.CompactDatabase(example);

  module.OpenCollection(local);
  module.ExecCollection(
      "insert into Datasets (DataSetName, DataBaseName, ReadOnly, Group1, Group2, Group3, "
      "HighestAge, DatasetNotes) values ('Example', ?, No, 'Example country ', 'Example ', ' ', ?, "
      "'A synthetic population of about ten million with a life-table shaped mortality, and "
      "five example diseases whose inputs were generated from smooth hazards through the model "
      "and rounded as published figures would be. None of it describes a real country.')",
      {(fs::path("data") / "Example.mdb").string(), std::int64_t{kMaxAge}});
  module.CloseCollection();
}

std::vector<std::string> BuildStudy(const std::string& programDir, const std::string& dir,
                                    int datasets, int diseases, unsigned seed, bool counts) {
  if (datasets < 1 || diseases < 1) {
    throw std::invalid_argument("A study needs at least one data set and one disease");
  }
  fs::create_directories(dir);
  ScriptedDialogs dialogs;
  TDataKavrel module(dialogs);
  ModuleOnTemplates(module, programDir);
  const auto kinds = Diseases();
  std::mt19937 random(seed);
  std::vector<std::string> files;
  const int digits = std::max(3, static_cast<int>(std::to_string(datasets).size()));
  for (int d = 1; d <= datasets; ++d) {
    std::string number = std::to_string(d);
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    const std::string file = (fs::path(dir) / ("region-" + number + ".mdb")).string();
    fs::remove(file);
    if (!module.NewDatasetFile(file)) {
      throw InOutError("Cannot copy the data set template from " + module.InputTemplatePath);
    }
    DatasetVariation variation;
    variation.mortality = std::exp(Uniform(random, -0.3, 0.3));
    variation.persons = std::round(std::exp(Uniform(random, std::log(2.0e5), std::log(5.0e7))));
    std::vector<ExampleDisease> list;
    for (int k = 0; k < diseases; ++k) list.push_back(StudyDisease(kinds, k, random));
    WriteDatasetFile(module, file, list, variation, counts);
    files.push_back(file);
  }
  return files;
}

}  // namespace kavrel::install
