#pragma once

// Reading and writing a disease in the open data set: its record, inputs, adjusted inputs,
// trends, options and outputs. The disease is the current record of the data module's diseases
// cursor; MaxAge is the data set's highest age.

#include <memory>
#include <string>

namespace kavrel {

class TDataKavrel;
class Tdisease;
class Tdisease;
class UserDialogs;

class DiseaseStore {
 public:
  enum class SaveResultOutcome { kSaved, kSavedUnderNewName, kCancelled };

  // The rows of variable v and sex `sex`, appended to the disease's InputRows.
  void LoadInputRows(Tdisease& d, int v, int sex);
  // Flags and rows of both sexes, spread over single years into InputSeries, then ModelSeries.
  void LoadInputs(Tdisease& d);
  // True when the stored original inputs are no longer those that were read.
  bool InputsChangedOnDisk(const Tdisease& d);
  // Takes what is stored now of the parts of one sex's work (a mask of WorkPart bits) as read.
  void NoteStoredWork(Tdisease& d, int sex, unsigned parts);
  // Why a part of the mask was changed on disk since it was read; empty when none was (or none
  // was read).
  std::string WorkChangedOnDisk(const Tdisease& d, int sex, unsigned parts);
  // Before a save writes the parts: when another program changed one since it was read, asks
  // whether to write over it (Cancel, the default, saves nothing). True when the save may go on.
  bool MayWriteWork(Tdisease& d, int sex, unsigned parts);
  // InputId, the flags, and the rows of variable v for both sexes, not spread.
  void LoadInputFlags(Tdisease& d, int v);
  // The input editor's save: asks before replacing stored rows; false when the user cancelled.
  bool StoreInput(Tdisease& d, int v, int sex);
  void SaveInputRows(Tdisease& d, int v, int sex);
  void LoadProcessedFlags(Tdisease& d);
  // The stored trends of one sex into Trends; TrendsOn := whether there are any.
  void LoadTrends(Tdisease& d, int sex);
  // Trends and adjusted series of one sex; true when at least one series was loaded.
  bool LoadAdjusted(Tdisease& d, int sex);
  // Trends and adjusted series of one sex; false when the user chose not to write over another
  // program's newer ones.
  bool SaveAdjusted(Tdisease& d, int sex);
  // Both sexes' stored outputs into OutputSeries (after the adjusted inputs of both sexes).
  void LoadOutputs(Tdisease& d);
  // Adjusted inputs, trends and outputs of one sex.
  // withAdjusted false: the stored adjusted inputs, trends and processed flags are left as they
  // are (a result made from the original inputs does not replace the user's reshaping).
  void SaveOutputs(Tdisease& d, int sex, bool withAdjusted = true);
  // "Save result": save, replace the stored result, or save under a new name.
  // withOptions: the calculation options of the sex are stored in the same transaction.
  // checkedByCaller: the caller has compared the inputs and the work with what it read, in the
  // transaction it saves in, and reads nothing of the disease again (the batch): the comparisons
  // are not made again, nor is what was stored noted for a later save.
  SaveResultOutcome SaveResult(Tdisease& d, int sex, bool withOptions = false,
                               bool withAdjusted = true, bool checkedByCaller = false);
  // The sex comes first: a flag in its place is refused rather than taken for a sex.
  SaveResultOutcome SaveResult(Tdisease& d, bool withOptions) = delete;
  void SaveOutputs(Tdisease& d, bool withAdjusted) = delete;

  TDataKavrel& Data;
  UserDialogs& Dialogs;
  int MaxAge;

 private:
  void WriteAdjusted(Tdisease& d, int sex);
  // Inside a save's transaction: throws when a part changed on disk after MayWriteWork.
  void RequireWorkAsRead(const Tdisease& d, int sex, unsigned parts);
};

// The bits of DiseaseStore's work masks, one per StoredWork part.
inline constexpr unsigned kAdjustedWork = 1;
inline constexpr unsigned kOptionsWork = 2;
inline constexpr unsigned kResultWork = 4;
inline constexpr unsigned kAllWork = 7;

// What a command reads of the disease under the diseases cursor, besides its record.
enum DiseaseParts : unsigned {
  kRecordOnly = 0,
  // The age-group inputs of both sexes, spread over single years (ModelSeries then holds them).
  kOriginalInputs = 1,
  // The processed-input flags, then the stored adjusted inputs and trends of the other sex and of
  // `sex` (so that the trends are those of `sex`).
  kAdjustedInputs = 2,
  // The stored outputs of both sexes and which sexes have them.
  kStoredOutputs = 4,
};

// Loads the parts of the disease under the cursor into `disease` (whose record it takes) and sets
// its sex. False, with nothing loaded, when the data set has no diseases.
bool LoadDiseaseUnderCursor(Tdisease& disease, DiseaseStore& store, int sex, unsigned parts);

// The same as a new fitting disease; null when the data set has no diseases.
std::unique_ptr<Tdisease> DiseaseUnderCursor(DiseaseStore& store, int sex, unsigned parts);

// Why a result was not saved over inputs that changed on disk since they were read.
std::string InputsChangedMessage(const Tdisease& disease);

}  // namespace kavrel
