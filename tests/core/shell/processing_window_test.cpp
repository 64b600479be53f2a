#include "core/shell/processing_window.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/base/messages_log.h"
#include "core/engine/disease.h"
#include "core/engine/processing.h"
#include "core/results/inspection.h"
#include "core/shell/main_window_model.h"
#include "core/shell/trend_window.h"
#include "core/store/data_kavrel.h"
#include "example_data.h"
#include "store/store_fixture.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

// The example data set opened as the program opens it, ready for "Start process".
struct ProcessingWindowTest : ::testing::Test {
  void SetUp() override {
    const std::string program = dir.File("bin") + "/";
    install::BuildTemplates(program);
    install::BuildExampleData(program, dir.File("KavrelData"));
    std::ofstream(program + "Kavrel.ini") << "[Filedirs]\nfd1=" << dir.File("KavrelData") << "\n";
    model = std::make_unique<MainWindowModel>(
        MainWindowModel::Environment{settings, data, dialogs, log, program, [](int) {}});
    ASSERT_EQ(model->Start(), StartUp::kContinue);
    ASSERT_TRUE(model->OpenDataset(ListDatasets(data)[0]));
  }
  ProcessingWindow Window(Tdisease& disease, int sex) {
    return ProcessingWindow({disease, sex, data, dialogs, log, model->Population, settings.MaxAge,
                             model->CalcWindow, model->SimplexWindow, model->ViewWindow, nullptr,
                             nullptr, '.', [this] { model->OptionsWindowClosed(); },
                             [this] { model->CalcOptionsFromPreferences(); }});
  }

  TempDir dir;
  SettingsState settings;
  ScriptedDialogs dialogs;
  TDataKavrel data{dialogs};
  MessagesLog log{[] { return std::string("12:00:00"); }};
  std::unique_ptr<MainWindowModel> model;
};

TEST_F(ProcessingWindowTest, CalculateTakeOutputAsInputAndSave) {
  auto disease = model->DiseaseForProcessing(kFemales);  // Asthma: I, R, CF
  ASSERT_NE(disease, nullptr);
  auto window = Window(*disease, kFemales);
  window.Open();
  EXPECT_EQ(window.Caption(), "Processing Asthma, Females");
  EXPECT_EQ(window.AvailableInputs(), (std::vector<std::string>{"  Original inputs", "Incidence",
                                                                "Remission", "Case fatality"}));
  EXPECT_FALSE(window.State.SaveResultEnabled);
  // Before a calculation the table has the input columns only.
  const TableText before = window.Table(TableRequest{});
  EXPECT_EQ(before.Headers.size(), 4u);
  EXPECT_EQ(before.Rows.front().front(), "0-4");

  ASSERT_TRUE(window.Calculate());
  EXPECT_TRUE(window.State.SaveResultEnabled);
  EXPECT_TRUE(window.State.FromOutputEnabled);
  EXPECT_GT(disease->OutputSeries[kPrevalence][kFemales][50], 0.0);
  EXPECT_GT(window.Table(TableRequest{}).Headers.size(), 8u);  // outputs and age of onset

  // Prevalence from output: listed apart, and not counted as own input.
  dialogs.Push(1);  // the second of the seven: prevalence
  window.FromOutput();
  EXPECT_EQ(window.AvailableInputs().back(), "Prevalence");
  EXPECT_EQ(window.AvailableInputs()[4], "  Inputs from output");
  EXPECT_EQ(disease->InputSeries[kPrevalence][kFemales][50],
            disease->ModelSeries[kPrevalence][kFemales][50]);

  // "&Original" puts a variable's age-group values back.
  disease->InputSeries[kIncidence][kFemales][30] = 1.0;
  dialogs.Push(0);  // incidence, the first with own input
  window.Original();
  EXPECT_LT(disease->InputSeries[kIncidence][kFemales][30], 0.1);

  window.SaveResult();
  data.KavrelTable1().Refresh();
  EXPECT_TRUE(data.KavrelTable1().FieldBoolean("FOutput"));
  EXPECT_EQ(data.QueryDataset("select * from CalculationOptions where InputId=" +
                              std::to_string(disease->InputId) + " and Sex='Females'")
                .RecordCount(),
            1);
}

// After a fit over all ages of plain figures the window says what it chose and how closely the
// figures are reproduced.
TEST_F(ProcessingWindowTest, TheLastFitOverAllAgesIsDescribed) {
  data.KavrelTable1().Locate("DiseaseName", "Diabetes mellitus");
  model->CalcWindow.Method = FitMethod::kAllAges;
  auto men = model->DiseaseForProcessing(kMales);
  ProcessingWindow processing({*men, kMales, data, dialogs, log, model->Population, settings.MaxAge,
                               model->CalcWindow, model->SimplexWindow, model->ViewWindow});
  processing.Open();
  EXPECT_EQ(processing.MethodNote().find("Last fit"), std::string::npos);
  ASSERT_TRUE(processing.Calculate());
  const std::string note = processing.MethodNote();
  EXPECT_NE(note.find("\nLast fit: smoothness "), std::string::npos) << note;
  EXPECT_NE(note.find("; plain figures within about "), std::string::npos) << note;
}

// Options are kept per sex: the window says which fitting method the next calculation uses,
// and when the other sex was saved with the other one. Stored options put in the windows become
// the current preference set's.
TEST_F(ProcessingWindowTest, TheMethodInUseAndTheOtherSexsStoredMethod) {
  int loaded = 0;
  const auto window = [&](Tdisease& disease, int sex) {
    return ProcessingWindow({disease, sex, data, dialogs, log, model->Population, settings.MaxAge,
                             model->CalcWindow, model->SimplexWindow, model->ViewWindow, nullptr,
                             nullptr, '.', [&] {
                               ++loaded;
                               model->OptionsWindowClosed();
                             }});
  };
  data.KavrelTable1().Locate("DiseaseName", "Asthma");
  model->CalcWindow.Method = FitMethod::kAllAges;  // "All ages at once"
  {
    auto men = model->DiseaseForProcessing(kMales);
    auto processing = window(*men, kMales);
    processing.Open();
    EXPECT_EQ(loaded, 0);  // nothing stored yet: the windows keep their options
    EXPECT_EQ(processing.MethodNote(), "Fitting method: All ages at once (smoothness Automatic)");
    ASSERT_TRUE(processing.Calculate());
    ASSERT_FALSE(processing.SaveResult().empty());
  }
  model->CalcWindow.Method = FitMethod::kPerAgeGroup;
  {
    auto women = model->DiseaseForProcessing(kFemales);
    auto processing = window(*women, kFemales);
    processing.Open();
    EXPECT_EQ(processing.MethodNote(),
              "Fitting method: Per age group\nMales were saved with All ages at once");
  }
  {
    auto men = model->DiseaseForProcessing(kMales);
    auto processing = window(*men, kMales);
    processing.Open();  // the men's stored options, "All ages at once", in the windows
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(model->CalcWindow.Method, FitMethod::kAllAges);
    EXPECT_EQ(processing.MethodNote(), "Fitting method: All ages at once (smoothness Automatic)");
    processing.Adjusted();  // "Adjusted" alone makes them the preference set's
    EXPECT_EQ(loaded, 1);
    model->CalcWindow.Method = FitMethod::kPerAgeGroup;
    PreferenceWindows windows = model->Windows();
    model->Preferences.ShowInWindows(windows);
    EXPECT_EQ(model->CalcWindow.Method, FitMethod::kAllAges);
  }
  {
    // A smoothness typed in a decimal-comma locale is said as the options window shows it.
    auto men = model->DiseaseForProcessing(kMales);
    ProcessingWindow processing({*men, kMales, data, dialogs, log, model->Population,
                                 settings.MaxAge, model->CalcWindow, model->SimplexWindow,
                                 model->ViewWindow, nullptr, nullptr, ','});
    processing.Open();
    model->CalcWindow.FitSmoothness = "1000.5";
    EXPECT_TRUE(
        processing.MethodNote().starts_with("Fitting method: All ages at once (smoothness 1000,5)"))
        << processing.MethodNote();
  }
}

// Opening a disease with stored options shows them but leaves the preference set alone: the next
// disease, without stored options, is calculated and saved with the preference set's, as the
// command line calculates it.
TEST_F(ProcessingWindowTest, OneDiseasesStoredOptionsStayItsOwn) {
  data.KavrelTable1().Locate("DiseaseName", "Ischaemic heart disease");  // incidence maximum 0.5
  {
    auto heart = model->DiseaseForProcessing(kMales);
    auto window = Window(*heart, kMales);
    window.Open();
    EXPECT_EQ(model->CalcWindow.MaximumValue[0], "0.5");
  }
  data.KavrelTable1().Locate("DiseaseName", "Diabetes mellitus");
  auto diabetes = model->DiseaseForProcessing(kMales);
  auto window = Window(*diabetes, kMales);
  window.Open();
  EXPECT_EQ(model->CalcWindow.MaximumValue[0], "0.1");
  ASSERT_TRUE(window.Calculate());
  ASSERT_FALSE(window.SaveResult().empty());
  QueryResult& stored =
      data.QueryDataset("select InciValue from CalculationOptions where InputId=" +
                        std::to_string(diabetes->InputId) + " and Sex='Males'");
  ASSERT_EQ(stored.RecordCount(), 1);
  EXPECT_EQ(stored.AsText(0), "0.1");
  // The same disease calculated as the command line does, from the defaults.
  auto again = model->DiseaseForProcessing(kMales);
  Tdisease& fresh = *again;
  CalcOptions defaults;
  CalculationRequest request;
  request.Options = &defaults;
  const ModelEnvironment env{settings.MaxAge, model->Population.AllCauseMortality, log,
                             &model->Population.PopulationNumbers};
  DiseaseStore store{data, dialogs, settings.MaxAge};
  const CalcOptions prepared = PrepareCalculation(fresh, kMales, store, request);
  ASSERT_TRUE(RunCalculation(fresh, kMales, env, prepared, dialogs));
  EXPECT_EQ(fresh.ModelSeries[kIncidence][kMales], diabetes->ModelSeries[kIncidence][kMales]);
}

// Two programs on one disease. What another program saved after this window read it (adjusted
// inputs, a result, options) is not written over unasked: Cancel, the default, saves nothing; OK
// writes. Inputs changed elsewhere make the window read the disease again instead of saving.
TEST_F(ProcessingWindowTest, AnotherProgramsSavesAreNotWrittenOverUnasked) {
  data.KavrelTable1().Locate("DiseaseName", "Asthma");
  auto disease = model->DiseaseForProcessing(kFemales);
  auto window = Window(*disease, kFemales);
  window.Open();
  const std::string ofAsthma = " where InputId=" + std::to_string(disease->InputId);
  const auto otherProgram = [&](const std::string& statement) {
    Database other = Database::Open(data.Dataset().Path());
    other.Exec(statement + ofAsthma);
  };
  const auto stored = [&](const std::string& select) {
    return Database::Open(data.Dataset().Path()).Query(select + ofAsthma).AsText(0);
  };
  const auto asked = [&] { return dialogs.Texts().back(); };

  // Adjusted inputs.
  otherProgram("update InputDiseases set FPrevalenceproc=1");
  window.AdjustmentsChanged();
  dialogs.Push(DialogButton::kCancel);
  window.SaveChanges();
  EXPECT_TRUE(
      asked().starts_with("The adjusted inputs of Asthma for Females were saved in the "
                          "data set by another program or window after they were read "
                          "here."))
      << asked();
  EXPECT_TRUE(window.UnsavedAdjustments());
  EXPECT_EQ(stored("select FPrevalenceproc from InputDiseases"), "True");
  dialogs.Push(DialogButton::kOK);
  window.SaveChanges();
  EXPECT_FALSE(window.UnsavedAdjustments());
  EXPECT_EQ(stored("select FPrevalenceproc from InputDiseases"), "False");
  // A trend is part of them.
  Database::Open(data.Dataset().Path())
      .Exec("insert into Trends values ('Asthma', " + std::to_string(disease->InputId) +
            ", 'Females', 'Incidence', 0, 10, 0.99)");
  window.AdjustmentsChanged();
  dialogs.Push(DialogButton::kCancel);
  window.SaveChanges();
  EXPECT_TRUE(asked().starts_with("The adjusted inputs of Asthma for Females were saved"));
  EXPECT_TRUE(window.UnsavedAdjustments());
  dialogs.Push(DialogButton::kOK);
  window.SaveChanges();
  EXPECT_FALSE(window.UnsavedAdjustments());

  // A result saved elsewhere in between.
  ASSERT_TRUE(window.Calculate());
  otherProgram("update InputDiseases set FOutput=1");
  dialogs.Push(DialogButton::kCancel);
  EXPECT_TRUE(window.SaveResult().empty());
  EXPECT_TRUE(asked().starts_with("The result of Asthma for Females was saved")) << asked();
  EXPECT_EQ(stored("select count(*) from OutputIncidence"), "0");
  dialogs.Push(DialogButton::kOK);
  dialogs.Push(DialogButton::kYes);  // "Output ... already exists. Overwrite?"
  EXPECT_FALSE(window.SaveResult().empty());
  EXPECT_EQ(stored("select count(*) from OutputIncidence"), "1");

  // Options changed elsewhere; then the window's own save again goes through unasked.
  otherProgram("update CalculationOptions set InciValue='0.2'");
  dialogs.Push(DialogButton::kCancel);
  EXPECT_TRUE(window.SaveResult().empty());
  EXPECT_TRUE(asked().starts_with("The calculation options of Asthma for Females were saved"));
  dialogs.Push(DialogButton::kOK);
  dialogs.Push(DialogButton::kYes);
  EXPECT_FALSE(window.SaveResult().empty());
  dialogs.Push(DialogButton::kYes);  // only "already exists"
  EXPECT_FALSE(window.SaveResult().empty());
  EXPECT_TRUE(dialogs.AllAnswered());

  // Original inputs changed: nothing is saved, the disease is read again.
  otherProgram("update InputIncidence set Waarde=0.5");
  const std::size_t shown = dialogs.Texts().size();
  EXPECT_TRUE(window.SaveResult().empty());
  EXPECT_EQ(dialogs.Texts().size(), shown + 1);
  EXPECT_TRUE(asked().find("They have been read again") != std::string::npos) << asked();
  EXPECT_EQ(disease->InputSeries[kIncidence][kFemales][40], 0.5);
  EXPECT_FALSE(window.State.SaveResultEnabled);
  EXPECT_FALSE(window.UnsavedResult());
  // "Original" does the same.
  otherProgram("update InputIncidence set Waarde=0.25");
  window.Original();
  EXPECT_EQ(disease->InputSeries[kIncidence][kFemales][40], 0.25);
}

TEST_F(ProcessingWindowTest, InsufficientInputIsRefused) {
  data.KavrelTable1().Locate("DiseaseName", "Asthma");
  auto disease = model->DiseaseForProcessing(kMales);
  disease->InputPresent[kRemission][kMales] = false;  // incidence and case fatality only
  auto window = Window(*disease, kMales);
  window.Open();
  EXPECT_FALSE(window.Calculate());
  EXPECT_EQ(dialogs.Texts().back(), kInsufficientInputMessage);
  EXPECT_FALSE(window.State.SaveResultEnabled);
}

// A data set without all-cause mortality (the question to enter it answered No): the calculation
// is refused at once with one message, before the model runs and floods the log.
TEST_F(ProcessingWindowTest, NoMortalityIsRefusedBeforeTheModelRuns) {
  data.KavrelTable1().Locate("DiseaseName", "Ischaemic heart disease");  // a fit
  auto disease = model->DiseaseForProcessing(kMales);
  model->Population.AllCauseMortality[kMales].fill(0.0);
  auto window = Window(*disease, kMales);
  window.Open();
  const std::size_t lines = log.Count();
  const std::size_t shown = dialogs.Texts().size();
  EXPECT_FALSE(window.Calculate());
  EXPECT_EQ(dialogs.Texts().size(), shown + 1);
  EXPECT_EQ(dialogs.Texts().back(), kNoMortalityMessage);
  EXPECT_EQ(log.Count(), lines);
  EXPECT_FALSE(window.State.SaveResultEnabled);
}

TEST_F(ProcessingWindowTest, AdjustedInputsAndTrendsOfTheExample) {
  data.KavrelTable1().Locate("DiseaseName", "Stroke");
  auto disease = model->DiseaseForProcessing(kMales);
  auto window = Window(*disease, kMales);
  window.Open();
  EXPECT_FALSE(window.State.TrendApplyEnabled);
  window.Adjusted();
  EXPECT_TRUE(window.State.TrendApplyEnabled);  // the example's stroke has an incidence trend
  EXPECT_TRUE(window.State.TrendApplyChecked);
  // A fall of 1.5 % a year, shown as the trend window shows what was typed there.
  ASSERT_EQ(disease->Trends[kIncidence].Blocks.size(), 1u);
  EXPECT_EQ(FactorToPercentText(disease->Trends[kIncidence].Blocks[0].Waarde), "-1.5");
  ASSERT_TRUE(window.Calculate());
  EXPECT_TRUE(disease->TrendsOn);
}

// The inspection window shows what was stored, and steps through the diseases.
TEST_F(ProcessingWindowTest, InspectionOfStoredResults) {
  {
    auto disease = model->DiseaseForProcessing(kMales);  // Asthma
    auto window = Window(*disease, kMales);
    window.Open();
    ASSERT_TRUE(window.Calculate());
    window.SaveResult();
  }
  InspectionWindow inspection(
      {data, dialogs, model->Population, settings.MaxAge, model->ViewWindow, "Example"}, kMales);
  inspection.First();
  EXPECT_EQ(inspection.Caption(), "Inspecting data set Example");
  EXPECT_FALSE(inspection.FirstEnabled);
  EXPECT_FALSE(inspection.PriorEnabled);
  ASSERT_NE(inspection.Disease(), nullptr);
  EXPECT_TRUE(inspection.Disease()->Calculated[kMales]);
  EXPECT_GT(inspection.Disease()->OutputSeries[kPrevalence][kMales][50], 0.0);
  EXPECT_EQ(inspection.GraphLines().size(), 3u + 7u);  // the three adjusted inputs, the outputs
  EXPECT_EQ(inspection.TableTitle(), "Disease: Asthma");
  EXPECT_GT(inspection.Table(TableRequest{}).Headers.size(), 10u);
  // Females have nothing stored, not even adjusted inputs; their original inputs lie on
  // ModelSeries.
  inspection.SetSex(kFemales);
  EXPECT_TRUE(inspection.GraphLines().empty());
  inspection.Original = true;
  EXPECT_EQ(inspection.GraphLines().size(), 3u);
  EXPECT_EQ(inspection.GraphLines().front().Data,
            &inspection.Disease()->ModelSeries[kIncidence][kFemales]);
  inspection.Last();
  EXPECT_EQ(inspection.Disease()->DiseaseName, "Stroke");
  inspection.Next();  // off the end: the same disease, Next and Last disabled
  EXPECT_EQ(inspection.Disease()->DiseaseName, "Stroke");
  EXPECT_FALSE(inspection.NextEnabled);
  EXPECT_FALSE(inspection.LastEnabled);
  inspection.Prior();
  EXPECT_TRUE(inspection.NextEnabled);
  EXPECT_EQ(inspection.Disease()->DiseaseName, "Diabetes mellitus");
}

}  // namespace
}  // namespace kavrel
