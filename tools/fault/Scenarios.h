#pragma once
// The faults a run can meet, one scenario each: what is done, where the fault strikes,
// and what the user's recovery is. A new fault is one more row of kScenarios.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Databases.h"
#include "World.h"

struct TRunResult {
  bool Struck = false;  // the fault struck where it was aimed (mid-pass, a full drive)
  double KillMs = -1;   // the moment the kill was aimed at, for a replay
  std::wstring Note;    // how it went, for a report of a loss
  std::vector<std::wstring> Losses;
  std::vector<std::wstring> Leftovers;
};

class TPassTimes {
public:
  void Add(double Ms) {
    FRecent.push_back(Ms);
    if (FRecent.size() > 10) FRecent.erase(FRecent.begin());
  }
  double Longest() const {
    double Max = 0;
    for (double Ms : FRecent) Max = Ms > Max ? Ms : Max;
    return Max;
  }

private:
  std::vector<double> FRecent;
};

// What the scenarios share: the world, the databases, and what the clean runs and the
// calibrations measured.
struct TCampaign {
  TWorld& World;
  TDatabases Databases;
  std::wstring Vnkdb, Schema;  // what makes the databases (Databases.h)
  std::wstring Work;        // the tool's own folder for scratch files
  std::wstring Evidence;    // what a run keeps for its report, emptied before each run
  double KillMs = -1;       // a replay's kill moment (--kill-ms), in place of the drawn one
  std::wstring SmallDrive;  // "D:" when a small drive is mapped, else empty

  // Puts the data folder on the small drive (Far) or back on the drive of the planted
  // items; what the clean runs measured holds for one place only. False when the
  // scanner would not find its data folder there.
  bool PlaceDataFolder(bool Far);
  bool Far = false;

  // The passes' durations from the moment each took its list, as seen in the clean
  // runs and in every run whose pass ended before its kill; kills are drawn over the
  // longest of the recent ones (other programs on the machine make a pass take twice
  // as long now and then).
  TPassTimes SolvePass, UndoPass;
  // The clean run: per planted thing what the clean solve removes and the clean undo
  // brings back.
  bool Clean = false;
  std::vector<bool> SolveRemoves, UndoRestores;
  // The update's apply, from the program's start: the first change in the data folder
  // and the end of the start.
  bool ApplyMeasured = false;
  double ApplyFromMs = 0, ApplyToMs = 0;
  // The small drive: how much the solve puts on it, and the free space each fill level
  // leaves.
  bool DriveMeasured = false;
  uint64_t StoreBytes = 0;
  std::vector<uint64_t> FreeLevels;
  // The window's start: when it first changed options.ini (the reminder's save).
  bool SaveMeasured = false;
  double SaveAtMs = 0;
};

struct TScenario {
  const wchar_t* Name;
  const wchar_t* Struck;  // what the Struck column counts
  bool NeedsSmallDrive;
  int ShortRuns;
  // The long run goes on until this many faults struck (at most three times as many
  // runs), so every scenario meets its number of mid-pass kills.
  int LongStruck;
  // Measures what the scenario's steps need; false with Why when it cannot run.
  bool (*Prepare)(TCampaign& Campaign, std::wstring& Why);
  TRunResult (*Step)(TCampaign& Campaign, std::mt19937_64& Rng, int Step);
};

extern const TScenario kScenarios[];
extern const size_t kScenarioCount;
