// The windows in a locale that writes a decimal comma (German): numbers are shown and typed with
// the comma (the period is taken too), and what is stored or exported for other programs is
// written with a period.

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "gui/analysis/uncert_form.h"
#include "gui/analysis/uncertspec_form.h"
#include "gui/exchange/export_form.h"
#include "gui/exchange/input_form.h"
#include "gui/exchange/population_form.h"
#include "gui/shell/process_form.h"
#include "gui_fixture.h"

namespace kavrel {

using gui_test::OpenedExample;
using gui_test::Program;
using gui_test::WhenShown;

namespace {

QString EditText(QTableView* view, int row, int column) {
  return view->model()->index(row, column).data(Qt::EditRole).toString();
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class CommaLocaleTest final : public QObject {
  Q_OBJECT

  // The fresh installation every test starts on, with the program started and the example open.
  std::unique_ptr<OpenedExample> example_;

 private slots:
  void init() {
    example_ = std::make_unique<OpenedExample>();
    QVERIFY(example_->Open());
  }
  void cleanup() { example_.reset(); }

  void initTestCase() {
    before_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void cleanupTestCase() { QLocale::setDefault(before_); }

  // The input editor shows what it read with a comma and saves what is typed either way.
  void inputEditorTypedAndSaved() {
    OpenedExample& example = *example_;
    Program& p = example.p;
    TInputForm* form = p.form.InputForm();
    p.dialogs.Push(0);  // Incidence
    WhenShown(form, [&] {
      QTableView* men = form->Grid(0);
      QTableView* women = form->Grid(1);
      QCOMPARE(EditText(men, 0, 1), QString("0,00457"));
      men->model()->setData(men->model()->index(0, 1), "0,0012");
      women->model()->setData(women->model()->index(1, 1), "0.0011");  // the other separator
      p.dialogs.Push(DialogButton::kYes);                              // overwrite the men's rows
      p.dialogs.Push(DialogButton::kYes);                              // and the women's
      form->Save();
    });
    p.form.EditInput();
    QVERIFY2(p.dialogs.AllAnswered(), p.dialogs.Texts().back().c_str());
    const auto stored = [&](const char* sex, int age) {
      return p.data
          .QueryDataset("select Waarde from InputIncidence where InputId=1 and Sex='" +
                        std::string(sex) + "' and Lage=" + std::to_string(age))
          .AsText(0);
    };
    QCOMPARE(stored("Males", 0), std::string("0.0012"));
    QCOMPARE(stored("Females", 5), std::string("0.0011"));
  }

  // The population window: mortality per 1000 typed with a comma, stored per person.
  void populationWindowTypedAndSaved() {
    OpenedExample& example = *example_;
    Program& p = example.p;
    TPopInForm* form = p.form.PopulationForm();
    WhenShown(form, [&] {
      form->RatesPer()->setCurrentIndex(2);  // per 1000
      QAbstractItemModel* model = form->Grid()->model();
      QVERIFY(model->index(0, 1).data(Qt::EditRole).toString().contains(','));
      QVERIFY(model->setData(model->index(0, 1), "5,5"));
      p.dialogs.Push(DialogButton::kYes);  // "... already exists. Overwrite?"
      form->Save();
      form->Button("&Close")->click();
    });
    p.form.ShowPopulation(true);
    QVERIFY(p.dialogs.AllAnswered());
    QCOMPARE(p.data.QueryDataset("select Males from TotalMortality where Lage=0").AsText(0),
             std::string("0.0055"));
  }

  // The uncertainty settings: a parameter typed with a comma is taken, and shown so again.
  void analysisSettingsTakeACommaParameter() {
    OpenedExample& example = *example_;
    Program& p = example.p;
    TProcessForm* process = p.form.ProcessForm();
    WhenShown(process, [&] {
      process->Button("Calc&ulate")->click();
      process->Button("&Save result")->click();
    });
    p.form.StartProcess();
    TUncertForm* analysis = p.form.AnalysisForm();
    WhenShown(analysis, [&] {
      analysis->Kind()->button(1)->click();
      TUncertspecForm* settings = analysis->SettingsForm();
      WhenShown(settings, [&] {
        QAbstractItemModel* grid = settings->Grid()->model();
        QVERIFY(grid->setData(grid->index(1, 2), "0,0005"));
        QVERIFY(grid->index(1, 1).data(Qt::EditRole).toString().startsWith("0,00"));
        settings->Button("&Close")->click();
      });
      analysis->Button("Settings")->click();
      WhenShown(settings, [&] {
        QCOMPARE(settings->Grid()->model()->index(1, 2).data(Qt::EditRole).toString(),
                 QString("0,0005"));
      });
      analysis->Button("Settings")->click();
    });
    p.form.ResultButton(0)->click();
    QVERIFY(p.dialogs.AllAnswered());
  }

  // Export from the window: spreadsheets hold numbers a machine reads whatever the locale; the
  // text file takes the locale's comma and then separates its fields with semicolons.
  void exportsForOtherPrograms() {
    OpenedExample& example = *example_;
    Program& p = example.p;
    TProcessForm* process = p.form.ProcessForm();
    WhenShown(process, [&] {
      process->Button("Calc&ulate")->click();
      process->Button("&Save result")->click();
    });
    p.form.StartProcess();
    const std::string folder = example.installation.root.string();
    const struct {
      int Format;
      const char* File;
    } formats[] = {{2, "/results.xls"}, {3, "/results.csv"}, {4, "/results.xlsx"}};
    for (const auto& format : formats) {
      TExportForm* exporting = p.form.ExportForm();
      WhenShown(exporting, [&] {
        exporting->Formats()->button(format.Format)->click();
        p.dialogs.PushFile(folder + format.File);
        QVERIFY(exporting->ChooseFile());
      });
      p.form.Action("&Export")->trigger();
      QVERIFY(std::filesystem::exists(folder + format.File));
    }
    // The workbook's cells: every number one a machine reads (Python's own reading of the
    // archive, as a spreadsheet program would).
    QProcess python;
    python.start("python3",
                 {"-c",
                  "import sys, zipfile, re\n"
                  "book = zipfile.ZipFile(sys.argv[1])\n"
                  "cells = 0\n"
                  "for name in book.namelist():\n"
                  "  if name.startswith('xl/worksheets/'):\n"
                  "    for v in re.findall(r'<v>([^<]*)</v>', book.read(name).decode()):\n"
                  "      float(v); cells += 1\n"
                  "print(cells)\n",
                  QString::fromStdString(folder + "/results.xlsx")});
    QVERIFY(python.waitForFinished());
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QVERIFY(python.readAllStandardOutput().trimmed().toInt() > 100);
    // The older workbook holds its numbers in binary: written whole.
    QVERIFY(std::filesystem::file_size(folder + "/results.xls") > 2000);
    const std::string csv = ReadAll(folder + "/results.csv");
    QVERIFY(std::regex_search(csv, std::regex("0,[0-9]+")));
    QVERIFY(csv.find(';') != std::string::npos);
  }

 private:
  QLocale before_;
};

}  // namespace kavrel

QTEST_MAIN(kavrel::CommaLocaleTest)
#include "comma_locale_test.moc"
