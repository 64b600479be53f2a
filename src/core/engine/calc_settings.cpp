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

constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();

// The columns after InputId and Sex, in the table's order, each bound to its field (whose
// initialiser in CalcSettingsRecord is its default), with the range a value must lie in (a whole
// number, or a text read as a number; "Automatic" reads as 0 where it is allowed).
struct Column {
  std::string_view name;
  enum class Kind { kInteger, kLogical, kText } kind;
  int CalcSettingsRecord::*integer = nullptr;
  bool CalcSettingsRecord::*logical = nullptr;
  std::string CalcSettingsRecord::*text = nullptr;
  double low = kNoLimit;
  double high = kNoLimit;
  bool automatic = false;
};

using R = CalcSettingsRecord;
constexpr Column I(std::string_view n, int R::*f, double low, double high) {
  return {n, Column::Kind::kInteger, f, nullptr, nullptr, low, high};
}
constexpr Column L(std::string_view n, bool R::*f) {
  return {n, Column::Kind::kLogical, nullptr, f};
}
Column T(std::string_view n, std::string R::*f, double low, double high, bool automatic = false) {
  return {n, Column::Kind::kText, nullptr, nullptr, f, low, high, automatic};
}

const std::array<Column, 38>& Columns() {
  static const std::array<Column, 38> columns = {
      I("Agegroup", &R::Agegroup, 1, 20),
      L("Linearsmooth", &R::Linearsmooth),
      L("MovAvsmooth", &R::MovAvsmooth),
      L("CuSplinesmooth", &R::CuSplinesmooth),
      L("BirthPrev", &R::BirthPrev),
      L("Only0", &R::Only0),
      L("Trends", &R::Trends),
      T("InciValue", &R::InciValue, kLowestHazardMaximum, kHighestHazardMaximum),
      T("RemiValue", &R::RemiValue, kLowestHazardMaximum, kHighestHazardMaximum),
      T("CfatValue", &R::CfatValue, kLowestHazardMaximum, kHighestHazardMaximum),
      I("InciEnforce", &R::InciEnforce, 0, 100),
      I("RemiEnforce", &R::RemiEnforce, 0, 100),
      I("CfatEnforce", &R::CfatEnforce, 0, 100),
      I("InciWeight", &R::InciWeight, 1, 20),
      I("PrevWeight", &R::PrevWeight, 1, 20),
      I("RemiWeight", &R::RemiWeight, 1, 20),
      I("CfatWeight", &R::CfatWeight, 1, 20),
      I("DuraWeight", &R::DuraWeight, 1, 20),
      I("MortWeight", &R::MortWeight, 1, 20),
      I("RRMortWeight", &R::RRMortWeight, 1, 20),
      L("InciIgn", &R::InciIgn),
      L("PrevIgn", &R::PrevIgn),
      L("RemiIgn", &R::RemiIgn),
      L("CfatIgn", &R::CfatIgn),
      L("DuraIgn", &R::DuraIgn),
      L("MortIgn", &R::MortIgn),
      L("RRMortIgn", &R::RRMortIgn),
      L("InciExact", &R::InciExact),
      L("RemiExact", &R::RemiExact),
      L("CfatExact", &R::CfatExact),
      T("MaxIter", &R::MaxIter, 1, 1e7),
      T("Precision", &R::Precision, 1e-300, 1),
      T("Simplex", &R::Simplex, 1e-12, 10),
      T("Alpha", &R::Alpha, 1e-6, 10),
      T("Beta", &R::Beta, 1e-6, 0.999999),
      T("Gamma", &R::Gamma, 1.000001, 10),
      I("FitMethod", &R::FitMethod, 0, 1),
      T("FitSmoothness", &R::FitSmoothness, 0, 1e6, true),
  };
  return columns;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The rows of one disease and sex: " where InputId=?" and the sex, the id bound.
std::string SexWhere(int sex) { return " where InputId=?" + SexCondition(sex); }

}  // namespace

std::vector<CalcOptionField> CalcOptionFields(CalcSettingsRecord& record) {
  std::vector<CalcOptionField> fields;
  for (const Column& c : Columns()) {
    switch (c.kind) {
      case Column::Kind::kInteger:
        fields.push_back({c.name, CalcOptionField::Kind::kInteger, &(record.*c.integer)});
        break;
      case Column::Kind::kLogical:
        fields.push_back({c.name, CalcOptionField::Kind::kLogical, nullptr, &(record.*c.logical)});
        break;
      case Column::Kind::kText:
        fields.push_back(
            {c.name, CalcOptionField::Kind::kText, nullptr, nullptr, &(record.*c.text)});
        break;
    }
  }
  return fields;
}

void Tcalcsettings::SetDefaults(int sex) {
  Records.at(static_cast<std::size_t>(sex)) = CalcSettingsRecord{};
}

bool Tcalcsettings::LoadFromTable(int sex, TDataKavrel& data, int inputId) {
  if (!data.DatasetHasTable("CalculationOptions")) return false;
  QueryResult& row = data.QueryDataset("select * from CalculationOptions" + SexWhere(sex),
                                       {std::int64_t{inputId}});
  if (row.RecordCount() == 0) {
    SetDefaults(sex);
    return false;
  }
  // Read into a copy first: a row that cannot be read leaves the record as it was.
  CalcSettingsRecord r;
  // Options stored before there was a choice of method were fitted per age group: they keep it.
  r.FitMethod = 0;
  for (const Column& c : Columns()) {
    const int field = row.FieldIndex(c.name);
    if (field < 0) continue;  // reported by the data module; the default stays
    try {
      switch (c.kind) {
        case Column::Kind::kInteger:
          r.*c.integer =
              static_cast<int>(QueryResult::ToInteger(QueryResult::Value(Trim(row.AsText(field)))));
          break;
        case Column::Kind::kLogical:
          r.*c.logical = row.AsBoolean(field);
          break;
        case Column::Kind::kText: {
          // A number stored with a decimal comma (by windows in such a locale) is read, and
          // written back, with a period.
          std::string text = Trim(row.AsText(field));
          std::string period = text;
          std::replace(period.begin(), period.end(), ',', '.');
          if (text.find('.') == std::string::npos &&
              std::count(text.begin(), text.end(), ',') == 1 && ParsePlainNumber(period)) {
            text = period;
          }
          r.*c.text = text;
          break;
        }
      }
    } catch (const std::out_of_range&) {
      throw DatabaseError("The stored calculation option " + std::string(c.name) +
                          " is not a number");
    }
  }
  Records.at(static_cast<size_t>(sex)) = r;
  return true;
}

void Tcalcsettings::Insert(Database& db, int sex, int inputId) const {
  const CalcSettingsRecord& r = Records.at(static_cast<size_t>(sex));
  std::string names = "InputId, Sex";
  std::string marks = "?, ?";
  std::vector<Database::RowValue> values{std::int64_t{inputId},
                                         std::string(kSexNames.at(static_cast<size_t>(sex)))};
  for (const Column& c : Columns()) {
    names += ", " + std::string(c.name);
    marks += ", ?";
    switch (c.kind) {
      case Column::Kind::kInteger:
        values.emplace_back(std::int64_t{r.*c.integer});
        break;
      case Column::Kind::kLogical:
        values.emplace_back(std::int64_t{r.*c.logical ? 1 : 0});
        break;
      case Column::Kind::kText:
        values.emplace_back(r.*c.text);
        break;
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

bool Tcalcsettings::SetColumn(CalcSettingsRecord& record, std::string_view column,
                              std::string_view value) {
  for (const Column& c : Columns()) {
    if (!EqualNoCase(c.name, column)) continue;
    switch (c.kind) {
      case Column::Kind::kInteger: {
        int parsed = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (error != std::errc() || end != value.data() + value.size()) return false;
        record.*c.integer = parsed;
        return true;
      }
      case Column::Kind::kLogical:
        if (EqualNoCase(value, "true") || value == "1" || EqualNoCase(value, "yes")) {
          record.*c.logical = true;
        } else if (EqualNoCase(value, "false") || value == "0" || EqualNoCase(value, "no")) {
          record.*c.logical = false;
        } else {
          return false;
        }
        return true;
      case Column::Kind::kText:
        record.*c.text = std::string(value);
        return true;
    }
  }
  return false;
}

bool IsAutomaticSmoothness(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return true;
  const std::string word = kAutomaticSmoothness;
  return trimmed.size() == word.size() &&
         std::equal(trimmed.begin(), trimmed.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::optional<std::string> CheckCalcSettings(const CalcSettingsRecord& r) {
  for (const Column& c : Columns()) {
    if (std::isnan(c.low)) continue;
    double value = 0.0;
    if (c.kind == Column::Kind::kInteger) {
      value = static_cast<double>(r.*c.integer);
    } else if (c.automatic && IsAutomaticSmoothness(r.*c.text)) {
      value = 0.0;
    } else {
      const auto number = ReadNumberText(r.*c.text);
      value = number ? *number : std::numeric_limits<double>::quiet_NaN();
    }
    if (auto refusal = CheckRange(value, c.low, c.high,
                                  std::string("The calculation option ") + std::string(c.name))) {
      return refusal;
    }
  }
  return std::nullopt;
}

namespace {

// COLUMN=VALUE changes onto a record; the refusal of the first that is not one.
std::optional<std::string> SetChanges(CalcSettingsRecord& record,
                                      const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    const auto equals = option.find('=');
    if (equals == std::string::npos ||
        !Tcalcsettings::SetColumn(record, option.substr(0, equals), option.substr(equals + 1))) {
      return "--option " + option +
             ": not a calculation options column with a value of its type (COLUMN=VALUE)";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckOptionChanges(const std::vector<std::string>& options) {
  CalcSettingsRecord record;
  return SetChanges(record, options);
}

std::optional<std::string> ApplyOptionChanges(CalcSettingsRecord& record,
                                              const std::vector<std::string>& options) {
  if (auto refusal = SetChanges(record, options)) return refusal;
  return CheckCalcSettings(record);
}

}  // namespace kavrel
