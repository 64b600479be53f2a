#include "core/engine/calc_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/base/number_text.h"
#include "core/base/user_dialogs.h"
#include "core/engine/amoeba.h"
#include "core/store/data_kavrel.h"
#include "core/store/database.h"
#include "core/store/layout.h"

namespace kavrel {

namespace {

// The rows of one disease and sex: " where InputId=?" and the sex, the id bound.
std::string SexWhere(int sex) { return " where InputId=?" + SexCondition(sex); }

}  // namespace

void Tcalcsettings::SetDefaults(int sex) {
  Records.at(static_cast<std::size_t>(sex)) = CalcOptions{};
}

bool Tcalcsettings::LoadFromTable(int sex, TDataKavrel& data, int inputId) {
  if (!data.DatasetHasTable("CalculationOptions")) return false;
  QueryResult& row = data.QueryDataset("select * from CalculationOptions" + SexWhere(sex),
                                       {std::int64_t{inputId}});
  if (row.RecordCount() == 0) {
    SetDefaults(sex);
    return false;
  }
  // Read into a copy first: a row that cannot be read leaves the options as they were.
  CalcOptions r;
  // Options stored before there was a choice of method were fitted per age group: they keep it.
  r.Method = FitMethod::kPerAgeGroup;
  for (const OptionColumn& c : OptionColumns()) {
    const int field = row.FieldIndex(c.Name);
    if (field < 0) continue;  // reported by the data module; the default stays
    if (c.Type == OptionColumn::Kind::kText) {
      // A number stored with a decimal comma (by windows in such a locale) is read, and
      // written back, with a period.
      std::string text = Trim(row.AsText(field));
      std::string period = text;
      std::replace(period.begin(), period.end(), ',', '.');
      if (text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1 &&
          ParsePlainNumber(period)) {
        text = period;
      }
      c.Text(r) = text;
    } else if (c.Type == OptionColumn::Kind::kLogical || c.Type == OptionColumn::Kind::kInverted) {
      c.Logical(r) =
          c.Type == OptionColumn::Kind::kInverted ? !row.AsBoolean(field) : row.AsBoolean(field);
    } else {
      std::int64_t whole = 0;
      try {
        whole = QueryResult::ToInteger(QueryResult::Value(Trim(row.AsText(field))));
      } catch (const std::out_of_range&) {
        throw DatabaseError("The stored calculation option " + std::string(c.Name) +
                            " is not a number");
      }
      if (c.Type == OptionColumn::Kind::kMethod) {
        c.Method(r) = static_cast<FitMethod>(whole);
      } else {
        c.Integer(r) = static_cast<int>(whole);
      }
    }
  }
  Records.at(static_cast<size_t>(sex)) = r;
  return true;
}

void Tcalcsettings::Insert(Database& db, int sex, int inputId) const {
  const CalcOptions& options = Records.at(static_cast<size_t>(sex));
  std::string names = "InputId, Sex";
  std::string marks = "?, ?";
  std::vector<Database::RowValue> values{std::int64_t{inputId},
                                         std::string(kSexNames.at(static_cast<size_t>(sex)))};
  for (const OptionColumn& c : OptionColumns()) {
    names += ", " + std::string(c.Name);
    marks += ", ?";
    auto stored = c.Stored(options);
    if (auto* whole = std::get_if<std::int64_t>(&stored)) {
      values.emplace_back(*whole);
    } else {
      values.emplace_back(std::move(std::get<std::string>(stored)));
    }
  }
  db.Exec("insert into CalculationOptions (" + names + ") values (" + marks + ")", values);
}

bool Tcalcsettings::SaveToTable(int sex, TDataKavrel& data, int inputId,
                                UserDialogs& dialogs) const {
  Database::Transaction transaction(data.Dataset());
  try {
    WriteToTable(sex, data, inputId);
  } catch (const DatabaseError& error) {
    if (std::string_view(error.what()) != kCalcOptionsTableError) throw;
    dialogs.ShowError(kCalcOptionsTableError);
    return false;
  }
  transaction.Commit();
  return true;
}

void Tcalcsettings::WriteToTable(int sex, TDataKavrel& data, int inputId) const {
  if (data.DatasetHasTable("CalculationOptions")) {
    AddFitMethodColumns(data.Dataset());
    data.ExecDataset("delete from CalculationOptions" + SexWhere(sex), {std::int64_t{inputId}});
  } else {
    try {
      data.ExecDataset(kCreateCalculationOptions);
      data.ExecDataset(CreateIndexStatement("CalculationOptions", "InputID"));
    } catch (const DatabaseError&) {
      throw DatabaseError(std::string(kCalcOptionsTableError));
    }
  }
  Insert(data.Dataset(), sex, inputId);
}

bool Tcalcsettings::SetColumn(CalcOptions& options, std::string_view column,
                              std::string_view value) {
  const OptionColumn* c = FindOptionColumn(column);
  return c != nullptr && c->Set(options, value);
}

namespace {

// COLUMN=VALUE changes onto a record; the refusal of the first that is not one.
std::optional<std::string> SetChanges(CalcOptions& options,
                                      const std::vector<std::string>& changes) {
  for (const std::string& option : changes) {
    const auto equals = option.find('=');
    if (equals == std::string::npos ||
        !Tcalcsettings::SetColumn(options, option.substr(0, equals), option.substr(equals + 1))) {
      return "--option " + option +
             ": not a calculation options column with a value of its type (COLUMN=VALUE)";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckOptionChanges(const std::vector<std::string>& changes) {
  CalcOptions options;
  return SetChanges(options, changes);
}

std::optional<std::string> ApplyOptionChanges(CalcOptions& options,
                                              const std::vector<std::string>& changes) {
  if (auto refusal = SetChanges(options, changes)) return refusal;
  return CheckOptionRanges(options);
}

}  // namespace kavrel
