#include "core/shell/main_window_model.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/base/messages_log.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "example_data.h"
#include "store/store_fixture.h"

namespace kavrel {
namespace {

namespace fs = std::filesystem;

// An installation in a temporary directory, started for the first time.
struct MainWindowModelTest : ::testing::Test {
  void SetUp() override {
    programDir = dir.File("bin") + "/";
    install::BuildTemplates(programDir);
    install::BuildExampleData(programDir, dir.File("KavrelData"));
    std::ofstream(programDir + "Kavrel.ini")
        << "[Filedirs]\nfd1=" << dir.File("KavrelData") << "\n";
  }
  MainWindowModel Model() {
    return MainWindowModel({settings, data, dialogs, log, programDir, [](int) {},
                            [this](bool mortality) { provided.push_back(mortality); }});
  }
  std::vector<bool> provided;  // the population windows asked for, mortality true

  TempDir dir;
  std::string programDir;
  SettingsState settings;
  ScriptedDialogs dialogs;
  TDataKavrel data{dialogs};
  MessagesLog log{[] { return std::string("12:00:00"); }};
};

TEST_F(MainWindowModelTest, StartOpenDatasetAndTheThreeStates) {
  auto model = Model();
  EXPECT_EQ(model.Caption(), "Kavrel");
  ASSERT_EQ(model.Start(), StartUp::kContinue);
  EXPECT_EQ(log.Lines().back(), "  12:00:00# Kavrel started");
  EXPECT_EQ(model.GetState(), MainWindowModel::State::kCollectionOpen);
  EXPECT_EQ(model.Caption(), "Kavrel - Local");
  EXPECT_TRUE(model.DatasetCommandEnabled());
  EXPECT_FALSE(model.DatasetCommandsEnabled());
  const auto rows = ListDatasets(data);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(model.OpenDataset(rows[0]));
  EXPECT_EQ(model.Caption(), "Kavrel - Local, Example");
  EXPECT_TRUE(model.DatasetCommandsEnabled());
  EXPECT_FALSE(model.ResultButtonsEnabled());  // the first disease has no stored results
  EXPECT_NEAR(model.Population.AllCauseMortality[kMales][0], 0.004, 0.001);

  // "+" offers a record named "New disease", stored only when the user moves on or posts:
  // Cancel stores nothing. A second "+" offers a name the data set does not have, and a name
  // another disease has in any letter case is refused, naming that disease. Deleting asks first.
  using Navigator = DiseaseArea::Navigator;
  TableCursor& table = data.KavrelTable1();
  const int before = table.RecordCount();
  const auto stored = [this](const std::string& name) {
    return data.QueryDataset("select * from InputDiseases where DiseaseName=" + Quote(name))
        .RecordCount();
  };
  model.Diseases.InsertDisease();
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "New disease");
  model.Diseases.Navigate(Navigator::kCancel);
  EXPECT_EQ(table.RecordCount(), before);
  EXPECT_EQ(stored("New disease"), 0);
  model.Diseases.InsertDisease();
  model.Diseases.InsertDisease();  // stores the first
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "New disease 2");
  model.Diseases.Navigate(Navigator::kPost);
  EXPECT_EQ(table.RecordCount(), before + 2);
  EXPECT_EQ(stored("New disease"), 1);
  model.Diseases.SetDiseaseName(" asthma");
  try {
    model.Diseases.Navigate(Navigator::kPost);
    ADD_FAILURE() << "a second Asthma was stored";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "A disease named \"Asthma\" exists already in this data set; choose another name");
  }
  model.Diseases.Navigate(Navigator::kCancel);
  EXPECT_EQ(stored(" asthma"), 0);
  EXPECT_EQ(stored("New disease 2"), 1);
  dialogs.Push(DialogButton::kCancel);
  EXPECT_FALSE(model.Diseases.DeleteDisease());
  EXPECT_EQ(table.RecordCount(), before + 2);
  table.Locate("DiseaseName", "Asthma");
  dialogs.Push(DialogButton::kYes);
  ASSERT_TRUE(model.Diseases.DeleteDisease());
  EXPECT_EQ(dialogs.Texts().back(), "Are you sure you want to delete this disease record?");
  EXPECT_EQ(data.QueryDataset("select * from InputIncidence where InputId=1").RecordCount(), 0);
  EXPECT_EQ(table.RecordCount(), before + 1);

  model.CloseDataset();
  EXPECT_EQ(model.GetState(), MainWindowModel::State::kCollectionOpen);
  model.CloseCollection();
  EXPECT_EQ(model.GetState(), MainWindowModel::State::kNothingOpen);
  EXPECT_EQ(model.Caption(), "Kavrel");
  EXPECT_EQ(settings.CurrentCollectionIndex, -1);
}

// Leaving the program stores a name typed but not posted; removing the collection that is open
// closes it, data set and all, instead of leaving the window naming it.
TEST_F(MainWindowModelTest, ExitStoresAPendingEditAndRemovingTheOpenCollectionClosesIt) {
  auto model = Model();
  ASSERT_EQ(model.Start(), StartUp::kContinue);
  ASSERT_TRUE(model.OpenDataset(ListDatasets(data)[0]));
  data.KavrelTable1().SetText("ICDcode", "J45.9");  // typed, not posted
  dialogs.Push(0);
  dialogs.Push(DialogButton::kYes);
  model.RemoveCollection();
  EXPECT_EQ(model.GetState(), MainWindowModel::State::kNothingOpen);
  EXPECT_EQ(model.Caption(), "Kavrel");
  EXPECT_FALSE(model.DatasetCommandEnabled());
  EXPECT_TRUE(settings.Collections.empty());
  // The typed code was stored before the data set closed.
  data.OpenDataset(dir.File("KavrelData/data/Example.mdb"));
  EXPECT_EQ(
      data.QueryDataset("select ICDcode from InputDiseases where DiseaseName='Asthma'").AsText(0),
      "J45.9");
  data.CloseDataset();

  // Exit with an edit pending.
  auto again = Model();
  settings = SettingsState();
  fs::remove(dir.File("KavrelData/Kavrel.ini"));  // forget the removal: a first start again
  ASSERT_EQ(again.Start(), StartUp::kContinue);
  ASSERT_TRUE(again.OpenDataset(ListDatasets(data)[0]));
  data.KavrelTable1().SetText("DiseaseName", "Bronchial asthma");
  again.Exit();
  data.OpenDataset(dir.File("KavrelData/data/Example.mdb"));
  EXPECT_EQ(data.QueryDataset("select * from InputDiseases where DiseaseName='Bronchial asthma'")
                .RecordCount(),
            1);
}

// The disease area as the main window draws it: the navigator moves the cursor and the result
// buttons follow; typing edits the record, Cancel gives it back; the notes are stored per disease.
TEST_F(MainWindowModelTest, NavigatorDiseaseAreaAndNotes) {
  auto model = Model();
  ASSERT_EQ(model.Start(), StartUp::kContinue);
  ASSERT_TRUE(model.OpenDataset(ListDatasets(data)[0]));
  using Nav = DiseaseArea::Navigator;

  auto view = model.Diseases.ShownDisease();
  ASSERT_TRUE(view.Present);
  EXPECT_EQ(view.Name, "Asthma");
  EXPECT_TRUE(view.Inputs[kMales][kIncidence]);
  EXPECT_TRUE(view.Inputs[kFemales][kCaseFatality]);
  EXPECT_FALSE(view.Inputs[kMales][kPrevalence]);
  EXPECT_FALSE(view.Outputs[kMales]);

  model.Diseases.Navigate(Nav::kNext);
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Ischaemic heart disease");
  EXPECT_TRUE(model.Diseases.ShownDisease().Inputs[kMales][kPrevalence]);
  model.Diseases.Navigate(Nav::kLast);
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Stroke");
  model.Diseases.Navigate(Nav::kPrior);
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Diabetes mellitus");
  model.Diseases.Navigate(Nav::kFirst);
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Asthma");

  // A typed name shows at once and is gone again after Cancel.
  model.Diseases.SetDiseaseName("Asthma, all forms");
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Asthma, all forms");
  model.Diseases.Navigate(Nav::kCancel);
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Asthma");
  // A blank name is refused, by Post and by moving on; the edit stays until Cancel.
  model.Diseases.SetDiseaseName("  ");
  for (const Nav button : {Nav::kPost, Nav::kNext}) {
    try {
      model.Diseases.Navigate(button);
      ADD_FAILURE() << "a blank name was stored";
    } catch (const DatabaseError& error) {
      EXPECT_EQ(std::string(error.what()), kBlankDiseaseNameMessage);
    }
  }
  model.Diseases.Navigate(Nav::kCancel);
  EXPECT_EQ(model.Diseases.ShownDisease().Name, "Asthma");
  // Blanks typed after a name are no part of it: the disease is still found by its name.
  model.Diseases.SetDiseaseName("Asthma ");
  model.Diseases.Navigate(Nav::kNext);
  EXPECT_EQ(data.QueryDataset("select count(*) from InputDiseases where DiseaseName='Asthma'")
                .AsInteger(0),
            1);
  model.Diseases.Navigate(Nav::kFirst);
  // A typed code is posted by Post.
  model.Diseases.SetIcdCode("J45");
  model.Diseases.Navigate(Nav::kPost);
  EXPECT_EQ(
      data.QueryDataset("select ICDcode from InputDiseases where DiseaseName='Asthma'").AsText(0),
      "J45");

  // A saved result turns the result buttons on when the cursor reaches the disease.
  data.ExecDataset("update InputDiseases set FOutput=True where DiseaseName='Stroke'");
  data.KavrelTable1().Refresh();
  model.Diseases.Navigate(Nav::kLast);
  EXPECT_TRUE(model.ResultButtonsEnabled());
  EXPECT_TRUE(model.Diseases.ShownDisease().Outputs[kFemales]);
  model.Diseases.Navigate(Nav::kFirst);
  EXPECT_FALSE(model.ResultButtonsEnabled());

  // Notes: stored for the disease under the cursor and for no other.
  EXPECT_EQ(model.Diseases.DiseaseNotes().Caption, "Notes on Asthma");
  model.Diseases.Navigate(Nav::kNext);
  const std::string heartNotes = model.Diseases.DiseaseNotes().Text;
  model.Diseases.Navigate(Nav::kFirst);
  model.Diseases.StoreNotes("Self-reported, 2019 survey");
  model.Diseases.Navigate(Nav::kNext);
  EXPECT_EQ(model.Diseases.DiseaseNotes().Text, heartNotes);
  model.Diseases.Navigate(Nav::kFirst);
  EXPECT_EQ(model.Diseases.DiseaseNotes().Text, "Self-reported, 2019 survey");
  EXPECT_EQ(
      data.QueryDataset("select Remarks from InputDiseases where DiseaseName='Asthma'").AsText(0),
      "Self-reported, 2019 survey");
  // Notes another program saved since they were read are not written over unasked.
  const auto otherProgram = [&](const std::string& text) {
    Database::Open(data.Dataset().Path())
        .Exec("update InputDiseases set Remarks=" + Quote(text) + " where DiseaseName='Asthma'");
  };
  otherProgram("From the registry");
  dialogs.Push(DialogButton::kCancel);
  EXPECT_FALSE(model.Diseases.StoreNotes("Mine"));
  EXPECT_TRUE(dialogs.Texts().back().starts_with(
      "The notes on Asthma were changed in the data set after they were read here"));
  dialogs.Push(DialogButton::kNo);  // read them again
  EXPECT_FALSE(model.Diseases.StoreNotes("Mine"));
  EXPECT_EQ(model.Diseases.DiseaseNotes().Text, "From the registry");
  EXPECT_TRUE(model.Diseases.StoreNotes("Mine"));  // now read: stored unasked
  otherProgram("Theirs");
  dialogs.Push(DialogButton::kYes);
  EXPECT_TRUE(model.Diseases.StoreNotes("Mine again"));
  EXPECT_EQ(
      data.QueryDataset("select Remarks from InputDiseases where DiseaseName='Asthma'").AsText(0),
      "Mine again");
  EXPECT_EQ(dialogs.Texts().size(), 3u);  // the three questions, nothing else

  // The analysis takes the disease under the cursor with its processed flags.
  model.Diseases.Navigate(Nav::kLast);
  const auto stroke = model.Diseases.DiseaseForAnalysis();
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->DiseaseName, "Stroke");
  EXPECT_TRUE(stroke->Processed[kIncidence][kMales]);
  EXPECT_EQ(dialogs.Texts().size(), 3u);
}

// A data set without population data: each missing table is asked for, and Yes opens its window.
TEST_F(MainWindowModelTest, MissingPopulationDataIsAskedFor) {
  auto model = Model();
  ASSERT_EQ(model.Start(), StartUp::kContinue);
  DatasetRow row = ListDatasets(data)[0];
  row.File = dir.File("Empty.mdb");
  fs::copy_file(dir.File("KavrelData/data/Example.mdb"), row.File);
  data.OpenDataset(row.File);
  data.ExecDataset("delete from TotalMortality");
  data.ExecDataset("delete from Population");
  data.CloseDataset();
  dialogs.Push(DialogButton::kYes);  // mortality: provide it now
  dialogs.Push(DialogButton::kNo);   // population: later
  ASSERT_TRUE(model.OpenDataset(row));
  EXPECT_EQ(provided, std::vector<bool>{true});
  EXPECT_EQ(dialogs.Texts()[dialogs.Texts().size() - 2], kMortalityMissingQuestion);
  EXPECT_EQ(dialogs.Texts().back(), kPopulationMissingQuestion);
}

// The next start begins where this one ended: the preference set last chosen (its output age
// groups in use at once, without reopening the data set) and the data set last opened, unless
// the user asked for a clean start. File dialogs keep their folders.
TEST_F(MainWindowModelTest, TheNextStartReopensTheLastDatasetWithTheChosenSet) {
  {
    auto model = Model();
    ASSERT_EQ(model.Start(), StartUp::kContinue);
    EXPECT_FALSE(model.RestoreLastSession());  // the first start: nothing remembered
    model.FitWindow.Lower = 30;                // the smooth-and-fit age range of a session
    model.FitWindow.Higher = 60;
    ASSERT_TRUE(model.OpenDataset(ListDatasets(data)[0]));
    EXPECT_EQ(model.FitWindow.Lower, 0);  // reset to the data set's ages when it opens
    EXPECT_EQ(model.FitWindow.Higher, settings.MaxAge);
    data.ExecCollection("insert into StandardAgeSchedules values (3, 'Wide', 0, 50)");
    data.ExecCollection("insert into StandardAgeSchedules values (3, 'Wide', 50, 111)");
    EXPECT_EQ(model.TableAgeGroups.Groups.size(), 21u);
    model.Preferences.Table.Age[1] = 3;
    model.PreferencesChanged();
    EXPECT_EQ(model.TableAgeGroups.Labels(), (std::vector<std::string>{"0-49", "50+"}));
    PreferenceWindows windows = model.Windows();
    ASSERT_TRUE(model.Preferences.Save("Wide tables", windows, data, dialogs));
    model.PreferencesChanged();
    settings.Remembered.Folders["Save as picture"] = dir.File("pictures");
    settings.Remembered.Folders["odd = title"] = "/tmp";  // cannot be a key: not kept
    SaveRemembered(settings);
    model.Exit();
  }
  const auto restart = [this](bool expectOpen) {
    settings = SettingsState();
    auto model = Model();
    EXPECT_EQ(model.Start(), StartUp::kContinue);
    EXPECT_EQ(model.RestoreLastSession(), expectOpen);
    EXPECT_EQ(model.Preferences.Name, "Wide tables");
    EXPECT_EQ(model.Preferences.Table.Age[1], 3);
    EXPECT_EQ(data.DatasetIsOpen(), expectOpen);
    if (expectOpen) {
      EXPECT_EQ(model.Caption(), "Kavrel - Local, Example");
      EXPECT_EQ(model.TableAgeGroups.Labels(), (std::vector<std::string>{"0-49", "50+"}));
    }
    model.Exit();
  };
  restart(true);
  EXPECT_EQ(settings.Remembered.Folders,
            (std::map<std::string, std::string>{{"Save as picture", dir.File("pictures")}}));
  settings.Remembered.ReopenDataset = false;
  SaveRemembered(settings);
  restart(false);
  EXPECT_FALSE(settings.Remembered.ReopenDataset);

  // A remembered data set whose file has gone: said once, then forgotten.
  data.OpenCollection(dir.File("KavrelData/KavrelLocal.mdb"));
  data.ExecCollection(
      "insert into Datasets (DataSetName, DataBaseName, HighestAge) values ('Moved', " +
      Quote(dir.File("nowhere/Moved.mdb")) + ", 100)");
  data.CloseCollection();
  settings.Remembered.ReopenDataset = true;
  settings.Remembered.Dataset = "Moved";
  SaveRemembered(settings);
  const std::size_t said = dialogs.Texts().size();
  restart(false);
  EXPECT_GT(dialogs.Texts().size(), said);
  EXPECT_EQ(settings.Remembered.Dataset, "");
}

TEST_F(MainWindowModelTest, CollectionCommands) {
  auto model = Model();
  ASSERT_EQ(model.Start(), StartUp::kContinue);
  // New: a file from the template, listed, current and open.
  dialogs.PushFile(dir.File("KavrelData/Europe.mdb"));
  ASSERT_TRUE(model.NewCollection("Europe"));
  EXPECT_EQ(dialogs.History().back().text, "File name for collection Europe");
  EXPECT_EQ(settings.CurrentCollectionIndex, 1);
  EXPECT_EQ(model.Caption(), "Kavrel - Europe");
  EXPECT_TRUE(data.CollectionHasTable("Preferences"));
  dialogs.PushFile(dir.File("KavrelData/Europe.mdb"));  // exists already
  EXPECT_FALSE(model.NewCollection("Again"));
  EXPECT_EQ(dialogs.Texts().back(), "Could not create new data set collection database");
  // Add: the current collection stays what it was.
  fs::copy_file(dir.File("KavrelData/KavrelLocal.mdb"), dir.File("Other.mdb"));
  dialogs.PushFile(dir.File("Other.mdb"));
  ASSERT_TRUE(model.AddCollection("Other"));
  EXPECT_EQ(settings.CurrentCollectionIndex, 1);
  EXPECT_EQ(settings.Collections.size(), 3u);
  // Open by choice.
  dialogs.Push(0);
  ASSERT_TRUE(model.OpenCollection());
  EXPECT_EQ(model.Caption(), "Kavrel - Local");
  EXPECT_EQ(settings.CurrentCollectionIndex, 0);
  // Remove the first: the file stays, the current index follows the list (none: it was it).
  dialogs.Push(0);
  dialogs.Push(DialogButton::kYes);
  model.RemoveCollection();
  EXPECT_EQ(dialogs.Texts().back(),
            "Are you sure you want to remove the data set collection Local?");
  EXPECT_TRUE(fs::exists(dir.File("KavrelData/KavrelLocal.mdb")));
  EXPECT_EQ(settings.CurrentCollectionIndex, -1);
  EXPECT_FALSE(data.CollectionIsOpen());
  // Delete "Europe" (now first): its file goes.
  dialogs.Push(0);
  dialogs.Push(DialogButton::kYes);
  model.DeleteCollection();
  EXPECT_FALSE(fs::exists(dir.File("KavrelData/Europe.mdb")));
  ASSERT_EQ(settings.Collections.size(), 1u);
  EXPECT_EQ(settings.Collections[0].Name(), "Other");
  // Exit remembers the current collection (none here).
  model.Exit();
  std::ifstream ini(dir.File("KavrelData/Kavrel.ini"));
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("CC=0"), std::string::npos) << text;
  EXPECT_NE(text.find("C1=Other"), std::string::npos) << text;
}

}  // namespace
}  // namespace kavrel
