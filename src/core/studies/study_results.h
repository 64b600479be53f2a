#pragma once

// The stored results of many data sets as one tidy table (for R, pandas or a spreadsheet): long,
// one value per line with its limits, or wide, one line per age with a column per variable.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kavrel {

class DiseaseStore;
class TableCursor;

// The seven variables as the tables call them, incidence as the hazard, then incidence as the
// rate in the whole population.
std::vector<std::string> StudyVariableNames();

// The table's header line, with its line end.
std::string StudyResultsHeader(bool wide);

// One open data set as the table reads it.
struct StudyDataset {
  DiseaseStore& Store;
  TableCursor& Diseases;  // the data set's disease list
  std::string Name;       // the data set's name
  std::string File;       // its file, as the user gave it
  int MaxAge = 0;
  // Whether reading has failed so far (an error shown or logged while a disease was read).
  std::function<bool()> Failed;
};

// What the lines of one data set found.
struct StudyDatasetResults {
  // The names of the wanted diseases the data set holds (whether or not they have results).
  std::vector<std::string> Found;
  // The disease whose results could not be read; empty when all could. Its data set's later
  // diseases are not read.
  std::string Unreadable;
};

// The lines of the stored results of the data set's diseases whose names are wanted (every
// disease when none are), by disease in the list's order, sex and age.
StudyDatasetResults WriteStudyResults(const StudyDataset& set,
                                      const std::vector<std::string>& wanted, bool wide,
                                      std::ostream& out);

}  // namespace kavrel
