#include "gui/results/table_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "core/agesched/age_groups.h"
#include "core/base/user_dialogs.h"
#include "core/exchange/pasted_block.h"
#include "core/results/view_options.h"
#include "gui/common/form_helpers.h"
#include "gui/common/help.h"
#include "gui/common/text_grid_model.h"

namespace kavrel {

TTableForm::TTableForm(std::string title, Builder builder, QWidget* parent,
                       const ViewSettings* view)
    : QWidget(parent, Qt::Window),
      title_(std::move(title)),
      builder_(std::move(builder)),
      model_(new TextGridModel(grid_,
                               {.LabelsAsRowHeadings = false,
                                .Editable = false,
                                .FirstNumericColumn = 1,
                                .DecimalSeparator = '.',
                                .Thousands = true,
                                .Reformat = false,  // the cells come formatted
                                .LocaleNumbers = true},
                               this)),
      view_(new QTableView),
      numbers_(new QCheckBox("Numbers")),
      rates_(new QComboBox),
      decimals_(new QSpinBox),
      outputRates_(new QComboBox),
      options_(new QGroupBox("Options")),
      groupsLabel_(new QLabel),
      note_(new QLabel),
      optionsButton_(new QPushButton("&Options")),
      close_(new QPushButton("&Close")) {
  setAttribute(Qt::WA_DeleteOnClose);
  view_->setModel(model_);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  for (auto item : kRatesPerItems) rates_->addItem(QString::fromUtf8(item.data(), item.size()));
  decimals_->setRange(0, 10);
  decimals_->setValue(view != nullptr ? view->Decimals : 4);
  outputRates_->addItems({"Hazards", "Population"});
  outputRates_->setToolTip(
      "Output incidence as hazards (new cases per person without the disease) or as rates in the "
      "whole population");
  limits_ = new QCheckBox("Lower and upper limits");
  limits_->setToolTip(
      "Each output followed by its lower and upper limit, where the result has intervals (a fit "
      "over all ages on inputs with their precision)");
  if (view != nullptr) {
    limits_->setChecked(view->IntervalColumns);
    rates_->setCurrentIndex(view->RatesIndex);
    numbers_->setChecked(view->Numbers);
    outputRates_->setCurrentIndex(view->HazardsOutput ? 0 : 1);
  } else {
    outputRates_->setCurrentIndex(1);
  }
  // The options panel: output incidence and the window's own age groups.
  auto* define = new QPushButton("Define");
  groupsLabel_->setText("Age groups: as the tables' age groups");
  auto* optionsLayout = new QHBoxLayout(options_);
  optionsLayout->addWidget(new QLabel("Output rates"));
  optionsLayout->addWidget(outputRates_);
  optionsLayout->addSpacing(20);
  optionsLayout->addWidget(groupsLabel_);
  optionsLayout->addWidget(define);
  optionsLayout->addSpacing(20);
  optionsLayout->addWidget(limits_);
  optionsLayout->addStretch();
  options_->hide();
  auto* store = new QPushButton("S&tore data");
  auto* print = new QPushButton("&Print");
  auto* controls = new QHBoxLayout;
  controls->addWidget(numbers_);
  controls->addWidget(new QLabel("Rates per:"));
  controls->addWidget(rates_);
  controls->addWidget(new QLabel("Decimals"));
  controls->addWidget(decimals_);
  controls->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(optionsButton_);
  buttons->addWidget(store);
  buttons->addWidget(print);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  note_->setWordWrap(true);
  note_->hide();
  layout->addWidget(note_);
  layout->addLayout(controls);
  layout->addWidget(options_);
  layout->addLayout(buttons);
  resize(900, 560);
  connect(numbers_, &QCheckBox::toggled, this, &TTableForm::Recompute);
  connect(rates_, &QComboBox::currentIndexChanged, this, &TTableForm::Recompute);
  connect(decimals_, &QSpinBox::valueChanged, this, &TTableForm::Recompute);
  connect(outputRates_, &QComboBox::currentIndexChanged, this, &TTableForm::Recompute);
  connect(limits_, &QCheckBox::toggled, this, &TTableForm::Recompute);
  connect(define, &QPushButton::clicked, this, &TTableForm::DefineAgeGroups);
  connect(optionsButton_, &QPushButton::clicked, this, &TTableForm::ToggleOptions);
  connect(store, &QPushButton::clicked, this, &TTableForm::StoreData);
  connect(print, &QPushButton::clicked, this, &TTableForm::Print);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* copy = new QAction("&Copy", view_);
  copy->setShortcut(QKeySequence::Copy);  // shown in the menu; the key itself is caught below
  copy->setShortcutContext(Qt::WidgetShortcut);
  view_->addAction(copy);
  view_->installEventFilter(this);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(copy, &QAction::triggered, this, &TTableForm::Copy);
  Recompute();
  AddHelp(this, 5110);
}

TTableForm::~TTableForm() {
  // The model reads the grid, a member gone before the base class closes the view.
  view_->setModel(nullptr);
  delete model_;
}

bool TTableForm::eventFilter(QObject* watched, QEvent* event) {
  // The view would copy its current cell only.
  if (watched == view_ &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      if (event->type() == QEvent::KeyPress) Copy();
      event->accept();
      return true;
    }
    // Results are not typed over.
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)) {
      UserDialogs* dialogs = ProgramDialogs();
      if (event->type() == QEvent::KeyPress && dialogs != nullptr) {
        dialogs->ShowError("This table is read only.");
      }
      event->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TTableForm::Copy() {
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  if (selected.size() > 1) {
    CopyFromView(*view_, *model_);
  } else {
    QApplication::clipboard()->setText(QString::fromStdString(CopyWholeGrid(grid_)));
  }
}

void TTableForm::Print() {
  // The program's printer, as "&Printer setup" left it; a window alone prints on its own.
  QPrinter own;
  QPrinter& printer = Services().Printer != nullptr ? *Services().Printer : own;
  ProposePrintFile(printer, windowTitle());
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintTable(printer);
}

namespace {

// Lays out the page header and the blocks of a printed table: each block a title, the captions
// and units of its columns, then the age labels with their cells; a new page repeats the header
// and the block's title and captions. A block wider than the page goes on landscape pages, its
// columns in parts that fit, each part on pages of its own with the age column repeated.
void PrintBlocks(QPrinter& printer, const PrintLayout& layout) {
  QFont font("DejaVu Sans");
  font.setPointSize(8);
  QFont bold = font;
  bold.setBold(true);
  const QFontMetrics metrics(font, &printer);
  const int line = metrics.height();
  const int gap = metrics.horizontalAdvance("    ");
  const auto widthsOf = [&](const PrintBlock& block) {
    std::vector<int> widths{0};
    for (const std::string& label : block.Labels) {
      widths[0] = std::max(widths[0], metrics.horizontalAdvance(QString::fromStdString(label)));
    }
    widths[0] = std::max(widths[0], metrics.horizontalAdvance("Age"));
    for (const auto& column : block.Columns) {
      int width = 0;
      for (const std::string& cell : column) {
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(cell)));
      }
      widths.push_back(width);
    }
    for (int& width : widths) width += gap;
    return widths;
  };
  const std::vector<const PrintBlock*> blocks = {&layout.Inputs, &layout.Outputs};
  int total = 0;
  for (const PrintBlock* block : blocks) {
    int width = 0;
    for (int w : widthsOf(*block)) width += w;
    total = std::max(total, width);
  }
  // A wide table goes on landscape pages (the printer's own orientation is restored after).
  const QPageLayout::Orientation previous = printer.pageLayout().orientation();
  if (total > printer.pageLayout().paintRectPixels(printer.resolution()).width()) {
    printer.setPageOrientation(QPageLayout::Landscape);
  }
  QPainter painter(&printer);
  QRect page = painter.viewport();
  // Only a single column wider than the page makes the print smaller.
  int widest = 0;
  for (const PrintBlock* block : blocks) {
    const std::vector<int> widths = widthsOf(*block);
    for (std::size_t c = 1; c < widths.size(); ++c)
      widest = std::max(widest, widths[0] + widths[c]);
  }
  if (widest > page.width()) {
    const double scale = static_cast<double>(page.width()) / widest;
    painter.scale(scale, scale);
    page = QRect(0, 0, widest, static_cast<int>(page.height() / scale));
  }
  int y = line;
  int pageNumber = 1;
  const auto pageHeader = [&] {
    painter.setFont(bold);
    for (std::size_t i = 0; i < layout.PageHeader.size(); ++i) {
      painter.drawText(0, y, QString::fromStdString(layout.PageHeader[i]));
      if (i == 0) {
        painter.drawText(QRect(0, y - line, page.width(), line), Qt::AlignRight | Qt::AlignBottom,
                         QString("Page %1").arg(pageNumber));
      }
      y += line;
    }
    painter.setFont(font);
    y += line;
  };
  const auto newPage = [&] {
    printer.newPage();
    ++pageNumber;
    y = line;
    pageHeader();
  };
  pageHeader();
  bool printed = false;
  for (const PrintBlock* block : blocks) {
    if (block->Columns.empty()) continue;
    const std::vector<int> widths = widthsOf(*block);
    const std::vector<int> columnWidths(widths.begin() + 1, widths.end());
    const auto parts = SplitColumns(columnWidths, widths[0], page.width());
    for (std::size_t part = 0; part < parts.size(); ++part) {
      const auto [first, last] = parts[part];
      const auto row = [&](const std::string& label, std::size_t cell, bool rightAligned) {
        painter.drawText(0, y, QString::fromStdString(label));
        int x = widths[0];
        for (std::size_t c = first; c < last; ++c) {
          const int width = widths[c + 1];
          const auto& column = block->Columns[c];
          const QString text = cell < column.size() ? QString::fromStdString(column[cell]) : "";
          if (rightAligned) {
            painter.drawText(QRect(x, y - line, width - gap / 2, line),
                             Qt::AlignRight | Qt::AlignBottom, text);
          } else {
            painter.drawText(x + gap / 2, y, text);
          }
          x += width;
        }
        y += line;
      };
      const auto blockHeader = [&] {
        painter.setFont(bold);
        QString title = QString::fromStdString(block->Title);
        if (parts.size() > 1) {
          title +=
              QString(" (columns %1-%2 of %3)").arg(first + 1).arg(last).arg(block->Columns.size());
        }
        painter.drawText(0, y, title);
        painter.setFont(font);
        y += line;
        row("Age", 0, false);
        row("", 1, false);
        int width = widths[0];
        for (std::size_t c = first; c < last; ++c) width += widths[c + 1];
        painter.drawLine(0, y - line + 4, width, y - line + 4);
        y += line / 2;
      };
      // A continued part starts a page of its own; a block starts one when little room is left.
      if (printed && (part > 0 || y + 5 * line > page.height())) newPage();
      blockHeader();
      for (std::size_t r = 0; r < block->Labels.size(); ++r) {
        if (y + line > page.height()) {
          newPage();
          blockHeader();
        }
        row(block->Labels[r], r + 2, true);
      }
      y += line;
      printed = true;
    }
  }
  painter.end();
  printer.setPageOrientation(previous);
}

}  // namespace

void TTableForm::PrintTable(QPrinter& printer) {
  PrintLayout layout = ShownPrintLayout(text_.Print, LocaleDecimalSeparator());
  const QDateTime now = QDateTime::currentDateTime();
  const std::string dataset = Services().DatasetName ? Services().DatasetName() : std::string();
  layout.PageHeader =
      PrintPageHeader(dataset, windowTitle().toStdString(),
                      QLocale().toString(now.date(), QLocale::ShortFormat).toStdString(),
                      QLocale().toString(now.time(), QLocale::ShortFormat).toStdString());
  PrintBlocks(printer, layout);
}

void TTableForm::StoreData() {
  if (!Services().StoreGrid) return;
  const QDateTime now = QDateTime::currentDateTime();
  const std::string dataset = Services().DatasetName ? Services().DatasetName() : std::string();
  const auto lines =
      StoreDataLines(dataset, windowTitle().toStdString(), text_.Sex,
                     QLocale().toString(now.date(), QLocale::ShortFormat).toStdString(),
                     QLocale().toString(now.time(), QLocale::ShortFormat).toStdString());
  // Group headings and captions on rows of their own, as a spreadsheet reads them.
  const int columns = static_cast<int>(text_.Headers.size());
  TextGrid grid(std::max(columns, 1), static_cast<int>(text_.Rows.size()) + 2);
  for (int c = 0; c < columns; ++c) {
    grid.SetCell(c, 0, c < static_cast<int>(text_.Groups.size()) ? text_.Groups[c] : "");
    grid.SetCell(c, 1, text_.Headers[c]);
  }
  for (std::size_t r = 0; r < text_.Rows.size(); ++r) {
    for (std::size_t c = 0; c < text_.Rows[r].size(); ++c) {
      grid.SetCell(static_cast<int>(c), static_cast<int>(r) + 2, text_.Rows[r][c]);
    }
  }
  UserDialogs* dialogs = ProgramDialogs();
  try {
    Services().StoreGrid(grid, lines);
  } catch (const std::exception& error) {
    if (dialogs != nullptr) dialogs->ShowError(error.what());
  }
}

void TTableForm::DefineAgeGroups() {
  if (!Services().DefineAgeGroups) return;
  // The editor opens on the groups the table shows.
  auto groups = std::make_unique<Tagegrouplist>();
  if (groups_) {
    *groups = groups_->Copy();
  } else {
    for (const auto& row : text_.Rows) {
      if (row.empty()) continue;
      const auto span = ReadAgeLabel(row.front(), kHighestPossibleAge);
      if (!span) continue;  // "All ages" and the blank row before it
      groups->Groups.push_back(
          std::make_unique<Tagegroup>(span->Lage, span->Hage, kHighestPossibleAge));
    }
  }
  Services().DefineAgeGroups(*groups);
  if (groups->Groups.empty()) return;
  groups_ = std::move(groups);
  const auto labels = groups_->Labels();
  groupsLabel_->setText(
      QString("Age groups: %1 to %2 (%3 groups)")
          .arg(QString::fromStdString(labels.front()), QString::fromStdString(labels.back()))
          .arg(labels.size()));
  Recompute();
}

void TTableForm::ToggleOptions() {
  const bool show = !options_->isVisible();
  options_->setVisible(show);
  optionsButton_->setText(show ? "Hide &Options" : "&Options");
  close_->setEnabled(!show);
}

QPushButton* TTableForm::Button(const QString& text) const { return FindButton(this, text); }

void TTableForm::ShowAsPlainTable() {
  plain_ = true;
  SetHelpTopic(this, 5120);  // the fit report, the only table shown so
  for (QWidget* control :
       std::initializer_list<QWidget*>{numbers_, rates_, decimals_, optionsButton_}) {
    control->hide();
  }
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->text() == "Rates per:" || label->text() == "Decimals") label->hide();
  }
  Recompute();
}

TableRequest TTableForm::Request() const {
  return TableRequest{.Numbers = numbers_->isChecked(),
                      .Decimals = decimals_->value(),
                      .RatesIndex = rates_->currentIndex(),
                      .Hazards = outputRates_->currentIndex() == 0,
                      .Groups = groups_.get(),
                      .Limits = limits_->isChecked()};
}

void TTableForm::SetTitle(std::string title) {
  title_ = std::move(title);
  Recompute();
}

void TTableForm::Recompute() {
  const TableRequest request = Request();
  rates_->setEnabled(!request.Numbers);
  text_ = builder_(request);
  const TableText& text = text_;
  // Row 0 holds the headings, the group ("Input", "Output") above the column's caption.
  const int columns = static_cast<int>(text.Headers.size());
  grid_ = TextGrid(std::max(columns, 1), static_cast<int>(text.Rows.size()) + 1);
  for (int c = 0; c < columns; ++c) {
    const std::string& group = c < static_cast<int>(text.Groups.size()) ? text.Groups[c] : "";
    grid_.SetCell(c, 0, group.empty() ? text.Headers[c] : group + "\n" + text.Headers[c]);
  }
  for (std::size_t r = 0; r < text.Rows.size(); ++r) {
    for (std::size_t c = 0; c < text.Rows[r].size(); ++c) {
      grid_.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, text.Rows[r][c]);
    }
  }
  model_->Reload();
  view_->resizeColumnsToContents();
  note_->setText(QString::fromStdString(text.Note));
  note_->setVisible(!text.Note.empty());
  setWindowTitle(QString::fromStdString(
      plain_ ? title_ : TableCaption(title_, request.Numbers, request.RatesIndex)));
}

}  // namespace kavrel
