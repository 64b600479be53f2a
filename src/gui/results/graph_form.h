#pragma once

// TGrafForm: single-year series of a disease plotted against age, each line with its own
// visibility, axis, colour and width, which the options panel changes line by line.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "core/results/graph_lines.h"

class QChart;
class QPainter;
class QPrinter;
class QRect;
class QString;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QAreaSeries;
class QLineSeries;
class QScatterSeries;
class QListWidget;
class QPushButton;
class QSpinBox;
class QAbstractAxis;
class QLegend;
class QLogValueAxis;
class QValueAxis;

namespace kavrel {

class TGrafForm final : public QWidget {
  Q_OBJECT
 public:
  TGrafForm(int maxAge, QWidget* parent = nullptr);

  // New lines replace the old when their titles differ; the same lines only take the new values
  // (so settings the user changed in this window stay).
  void SetLines(std::vector<PlotLine> lines);
  // The caption "Disease: ..." and the chart's title; then the window shows.
  void ShowGraph(const std::string& caption, const std::string& chartTitle);
  // The series changed: new y values, axes adjusted.
  void Refresh();
  void ToggleOptions();
  // Ctrl+C: the chart as a picture on the clipboard.
  void CopyChart();
  // "&Print": the chart on a landscape page; the printer's own orientation is restored after.
  void PrintChart(QPrinter& printer);
  void Print();
  // "Save as &picture": the chart under a title line (the caption and the date), as a PNG image
  // at `dpi` dots per inch on a 10 by 6.25 inch picture, or as a PDF page (vector), by the file's
  // extension. Written whole or not at all; false (with `error` set) when it could not be.
  bool SavePicture(const std::string& path, int dpi, std::string& error);
  void SaveAsPicture();
  // "Colour" of the selected line: the colour chosen from the given one, nothing when cancelled
  // (a test sets its own).
  std::function<std::optional<Colour>(Colour)> ChooseLineColour;
  // The file for "Save as picture"; nothing when cancelled (a test sets its own).
  std::function<std::optional<std::string>()> ChoosePictureFile;

  QChart* Chart() const { return chart_; }
  const std::vector<PlotLine>& Lines() const { return lines_; }
  QLineSeries* LineSeries(int k) const { return series_[static_cast<std::size_t>(k)]; }
  QAreaSeries* Band(int k) const { return bands_[static_cast<std::size_t>(k)]; }
  QLegend* Legend() const;
  // The ages shown and the vertical axes' scale, as the options panel sets them.
  QSpinBox* FirstAgeBox() const { return firstAge_; }
  QSpinBox* LastAgeBox() const { return lastAge_; }
  QCheckBox* LogarithmicBox() const { return logarithmic_; }
  // The vertical axis a line is read against (linear or logarithmic, left or right).
  QAbstractAxis* VerticalAxis(bool right) const;
  // Until the user sets the ages, a graph whose values at the highest ages (above 95) dwarf the
  // rest (more than three times the highest below) shows ages up to 95 (an uncertainty graph).
  bool TrimDwarfingTop = false;
  QScatterSeries* PointSeries(int k) const { return points_[static_cast<std::size_t>(k)]; }
  QValueAxis* Axis(bool right) const { return right ? right_ : left_; }
  QListWidget* LineList() const { return lineList_; }
  QCheckBox* VisibleBox() const { return visible_; }
  QCheckBox* RightAxisBox() const { return rightAxis_; }
  QSpinBox* WidthBox() const { return width_; }
  QComboBox* ResolutionBox() const { return resolution_; }
  QPushButton* ColourButton() const { return colour_; }
  QPushButton* OptionsButton() const { return optionsButton_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Rebuild();
  void AdjustAxes();
  // The legend beside the plot as wide as its longest label (the chart's own layout gives it at
  // most two fifths of the width and cuts labels short): LayoutLegend makes room for it,
  // PlaceLegend puts it there.
  void LayoutLegend();
  void PlaceLegend();
  // Bands kept within their axis, so that a picture drawn without clipping (SVG) shows them as
  // the window does.
  void ClampBands();
  // The ages shown.
  int FirstAge() const;
  int LastAge() const;
  // The range of a vertical axis in use: its minimum and maximum.
  std::pair<double, double> AxisRange(bool right) const;
  void ShowLine(int k);
  void ApplyStyle(int k);
  // The caption and today's date, over a printed or saved graph.
  QString PictureTitle() const;
  void DrawPicture(QPainter& painter, const QRect& area);

  static constexpr int kChartMargin = 20;
  int maxAge_;
  qreal legendWidth_ = 0.0;
  std::vector<PlotLine> lines_;
  std::vector<QLineSeries*> series_;
  std::vector<QScatterSeries*> points_;  // each line's marks; null for a line without
  std::vector<QAreaSeries*> bands_;      // each line's interval; null for a line without
  QChart* chart_;
  QChartView* view_;
  QValueAxis* age_;
  QValueAxis* left_;
  QValueAxis* right_;
  QLogValueAxis* leftLog_;
  QLogValueAxis* rightLog_;
  QSpinBox* firstAge_;
  QSpinBox* lastAge_;
  QCheckBox* logarithmic_;
  bool agesChosen_ = false;  // the user set the ages: no trimming of the top any more
  QGroupBox* options_;
  QListWidget* lineList_;
  QLabel* lineName_;
  QCheckBox* visible_;
  QCheckBox* rightAxis_;
  QSpinBox* width_;
  QComboBox* resolution_;  // of a saved PNG picture
  QPushButton* colour_;
  QPushButton* optionsButton_;
  QPushButton* close_;
  bool showing_ = false;
};

}  // namespace kavrel
