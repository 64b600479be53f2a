#pragma once

// Storing the analyses in the data set: sensitivity variants, full uncertainty runs and
// uncertainty summaries, each set seven tables (one per output variable) with one column per age.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/analysis/sensitivity.h"
#include "core/analysis/uncertainty.h"

namespace kavrel {

class TDataKavrel;
class UserDialogs;

enum class AnalysisSet { kSense, kUncert, kUncertSum };

// Before storing: asks before replacing the disease's rows of the sex (OK lets the store replace
// them, Cancel stores nothing), or creates the set's tables on first use. False when nothing may
// be stored.
bool PrepareSet(AnalysisSet set, TDataKavrel& data, UserDialogs& dialogs, int inputId, int sex,
                int maxAge);

// What an uncertainty run drew with, stored with its results (a row per disease, sex and kind of
// results, "Summary" or "Full", in a table of its own made on first use) so that `kavrel-cli
// uncertainty --generator G --seed S --iterations N` repeats it.
struct UncertaintyRunSeed {
  int Generator = 0;
  std::uint32_t Seed = 0;
  int Iterations = 0;
  bool FromFit = false;
  bool operator==(const UncertaintyRunSeed&) const = default;
};
std::optional<UncertaintyRunSeed> LoadRunSeed(TDataKavrel& data, AnalysisSet set, int inputId,
                                              int sex);

// Each store is one transaction, after PrepareSet: the disease's old rows of the sex are deleted
// and the new ones inserted together. An uncertainty run's seed (null: not known) replaces the
// one stored with the earlier results in the same transaction.
void StoreVariants(TDataKavrel& data, const Tdisease& disease, int sex, const Tsenssum& variants,
                   int maxAge);
void StoreRuns(TDataKavrel& data, const Tdisease& disease, int sex,
               const std::vector<Tresultin>& runs, int maxAge,
               const UncertaintyRunSeed* seed = nullptr);
void StoreSummary(TDataKavrel& data, const Tdisease& disease, int sex,
                  const Tuncertsummary& summary, int maxAge,
                  const UncertaintyRunSeed* seed = nullptr);

// "Seed 12345 (generator 5, 500 iterations)".
std::string RunSeedText(const UncertaintyRunSeed& seed);

}  // namespace kavrel
