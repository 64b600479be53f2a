#pragma once

// The engine's per-disease calculation options: one set per sex, kept in the data set's
// CalculationOptions table (a row of the columns OptionColumns lists). (The preference sets have a
// record of their own with the same class name; the two are never exchanged.)

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/vocabulary.h"
#include "core/engine/calc_options.h"

namespace kavrel {

class Database;
class TDataKavrel;
class UserDialogs;

// The changes as they would be applied to options: nothing when every one is COLUMN=VALUE with
// a known column and a value of its type, else the refusal naming the first bad one.
std::optional<std::string> CheckOptionChanges(const std::vector<std::string>& changes);
// Applies COLUMN=VALUE changes to options, then the ranges' check; the refusal, if any.
std::optional<std::string> ApplyOptionChanges(CalcOptions& options,
                                              const std::vector<std::string>& changes);

inline constexpr std::string_view kCalcOptionsTableError =
    "Error creating table for calculation options.";

class Tcalcsettings {
 public:
  std::array<CalcOptions, kSexCount> Records;

  // The defaults are what the option windows show in a fresh installation, so that a disease
  // without stored options is calculated alike by the windows and the command-line tool.
  void SetDefaults(int sex);
  // The disease's stored row for sex, or the defaults when it has none; nothing changes when the
  // data set has no options table. A stored number that is not a number raises DatabaseError.
  // True when a stored row was read.
  bool LoadFromTable(int sex, TDataKavrel& data, int inputId);
  // Replaces the disease's stored row for sex, creating the table on first need. False, after
  // "Error creating table for calculation options.", when the table cannot be made.
  bool SaveToTable(int sex, TDataKavrel& data, int inputId, UserDialogs& dialogs) const;
  // The same inside the caller's transaction; a table that cannot be made raises DatabaseError
  // with kCalcOptionsTableError.
  void WriteToTable(int sex, TDataKavrel& data, int inputId) const;
  // One column by its name (any letter case) set from a text, as the command line gives it; false
  // for an unknown column or a value its type cannot take.
  static bool SetColumn(CalcOptions& options, std::string_view column, std::string_view value);
  // The options of sex inserted as the options row of disease inputId (the statement's values
  // bound).
  void Insert(Database& db, int sex, int inputId) const;
};

}  // namespace kavrel
