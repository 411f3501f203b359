#include "Scenarios.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <typeinfo>

#include "FileShape.h"
#include "PlantedKinds.h"
#include "PlantedSettings.h"
#include "ScannerProcess.h"
#include "app/passes/ListFile.h"
#include "app/passes/Passes.h"
#include "app/passes/SolveList.h"
#include "app/update/UpdateSteps.h"
#include "base/CodePage.h"
#include "base/Logger.h"
#include "base/Options.h"
#include "base/WholeFile.h"
#include "db/Database.h"
#include "win/Handle.h"

namespace {

constexpr DWORD kPassTimeoutMs = 180000;
// A kill is drawn over the clean pass's duration and a little beyond, so some land
// after the end, which shows where the end is.
constexpr double kPastEnd = 1.15;

bool Exists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Start(TScannerProcess& Copy) {
  if (!Copy.Start()) throw std::runtime_error(ToUtf8(L"cannot start the scanner: " + FormatErrorCode(GetLastError())));
}

std::wstring Ms(double Value) { return std::to_wstring(static_cast<long long>(Value + 0.5)) + L" ms"; }

// The kill's moment: drawn between From and To, or a replay's own.
double KillMoment(const TCampaign& C, std::mt19937_64& Rng, double From, double To, TRunResult& R) {
  const double Drawn = std::uniform_real_distribution<double>(From, To)(Rng);
  R.KillMs = C.KillMs >= 0 ? C.KillMs : Drawn;
  return R.KillMs;
}

// Runs the program on the waiting list ListName to its end; the pass's duration from
// the moment it took the list (0 when it was never seen to take it).
double TimedPass(const TCampaign& C, const wchar_t* ListName) {
  TScannerProcess Copy(C.World.Program());
  Start(Copy);
  const std::wstring List = C.World.DataFile(ListName);
  const double Taken = Copy.WaitFor([&] { return !Exists(List); }, kPassTimeoutMs);
  if (!Copy.Wait(kPassTimeoutMs)) {
    Copy.Kill();
    throw std::runtime_error("a pass did not end");
  }
  return Taken < 0 ? 0 : Copy.Elapsed() - Taken;
}

struct TKill {
  bool Killed = false;  // it was still running
  bool Taken = false;   // it had taken its list
  double At = 0;        // after the list was taken (or after the start, when it was not)
};

// Runs the program on the waiting list ListName and kills it Delay ms after it took
// the list. A pass that ends before adds its duration to Times.
TKill KillPass(const TCampaign& C, const wchar_t* ListName, double Delay, TPassTimes& Times) {
  TScannerProcess Copy(C.World.Program());
  Start(Copy);
  const std::wstring List = C.World.DataFile(ListName);
  const double Taken = Copy.WaitFor([&] { return !Exists(List); }, kPassTimeoutMs);
  TKill Kill;
  Kill.Taken = Taken >= 0;
  const double From = Kill.Taken ? Taken : 0;
  while (Copy.Running() && Copy.Elapsed() < From + Delay) Sleep(1);
  Kill.At = Copy.Elapsed() - From;
  Kill.Killed = Copy.Kill();
  if (!Kill.Killed && Kill.Taken) Times.Add(Kill.At);
  return Kill;
}

std::wstring KillNote(const TKill& Kill, const wchar_t* ListName) {
  if (!Kill.Killed) return std::wstring(L"the pass ended before the kill");
  if (!Kill.Taken) return std::wstring(L"killed before the pass took ") + ListName;
  return L"killed " + Ms(Kill.At) + L" after the pass took " + ListName;
}

// True when every thing Which marks is in place (Want true) or gone (Want false).
bool AllAre(const std::vector<bool>& InPlace, const std::vector<bool>& Which, bool Want) {
  for (size_t i = 0; i < Which.size(); ++i)
    if (Which[i] && InPlace[i] != Want) return false;
  return true;
}

// The check after the user's recovery.
void Finish(const TCampaign& C, TRunResult& R) {
  for (std::wstring& Loss : C.World.Losses()) R.Losses.push_back(std::move(Loss));
  R.Leftovers = C.World.Leftovers();
}

// Undo of everything listed; what stops it goes into the run's result.
void Undo(const TCampaign& C, TRunResult& R) {
  switch (C.World.UndoAll()) {
    case TWorld::TUndo::DidNotEnd: R.Losses.push_back(L"the undo did not end"); break;
    case TWorld::TUndo::ListNotWritten: R.Note += L"; the undo list could not be written"; break;
    default: break;
  }
}

// The user's recovery after a fault: start the program again, then undo everything
// the Restore page lists.
void Recover(const TCampaign& C, TRunResult& R) {
  if (!C.World.StartAgain()) R.Losses.push_back(L"the program started again did not end");
  Undo(C, R);
}

void PlantAndList(const TCampaign& C, std::mt19937_64& Rng) {
  C.World.Plant(C.Databases.Current);
  C.World.WriteSolveList(Rng);
}

bool PrepareNothing(TCampaign&, std::wstring&) { return true; }

// ---- the checks themselves ----

bool LossOf(const std::wstring& Loss, const std::wstring& Name) { return Loss.compare(0, Name.size() + 1, Name + L":") == 0; }

// Plants and finds it all in place; solves, cuts the backup of one removed file short
// in the store, as a copy stopped part-way leaves it, and undoes through the program:
// the check must report that file, and nothing else. Then it spoils one thing of each
// kind that came back: the check must report exactly those too.
TRunResult SelfTest(TCampaign& C, std::mt19937_64& Rng, int) {
  TRunResult R;
  PlantAndList(C, Rng);
  for (const std::wstring& Loss : C.World.Losses()) R.Losses.push_back(L"checker: differs right after planting: " + Loss);
  TimedPass(C, kSolveListName);
  const std::vector<bool> Solved = C.World.InPlace();
  const auto& Things = C.World.Set().Things();
  std::wstring Cut;
  for (size_t i = 0; i < Things.size() && Cut.empty(); ++i) {
    const auto* File = dynamic_cast<const TPlantedFile*>(Things[i].get());
    if (File && File->IsItem() && File->Bytes() > 1 && !Solved[i] &&
        C.World.CutBackup(File->Item()->GetBackupDescription()) > 0)
      Cut = File->Name();
  }
  if (Cut.empty()) R.Losses.push_back(L"checker: the solve left no backup of a removed file to cut");
  Undo(C, R);
  const std::vector<std::wstring> Before = C.World.Losses();
  if (!Cut.empty() && std::none_of(Before.begin(), Before.end(), [&](const std::wstring& Loss) { return LossOf(Loss, Cut); }))
    R.Losses.push_back(L"checker: misses the " + Cut + L" whose backup was cut short");
  for (const std::wstring& Loss : Before)
    if (Cut.empty() || !LossOf(Loss, Cut)) R.Losses.push_back(L"checker: reports what was not lost: " + Loss);
  const std::vector<bool> InPlace = C.World.InPlace();
  std::set<std::string> Kinds;
  std::set<std::wstring> Spoiled;
  for (size_t i = 0; i < Things.size(); ++i) {
    const TPlanted& Thing = *Things[i];
    if (!InPlace[i] || !Kinds.insert(typeid(Thing).name()).second) continue;
    Thing.Spoil();
    Spoiled.insert(Thing.Name());
  }
  const std::vector<std::wstring> After = C.World.Losses();
  for (const std::wstring& Name : Spoiled) {
    const bool Seen = std::any_of(After.begin(), After.end(), [&](const std::wstring& Loss) { return LossOf(Loss, Name); });
    if (!Seen) R.Losses.push_back(L"checker: misses the spoiled " + Name);
  }
  for (const std::wstring& Loss : After) {
    const bool Known = std::find(Before.begin(), Before.end(), Loss) != Before.end() ||
                       std::any_of(Spoiled.begin(), Spoiled.end(), [&](const std::wstring& Name) { return LossOf(Loss, Name); });
    if (!Known) R.Losses.push_back(L"checker: reports what was not spoiled: " + Loss);
  }
  // A file a program left in a folder is a left-over, not a loss.
  for (const auto& Thing : Things)
    if (const auto* Folder = dynamic_cast<const TPlantedFolder*>(Thing.get())) {
      WriteShapedFile(Folder->Path() + L"\\left-over.tmp", TFileShape());
      const std::vector<std::wstring> Left = C.World.Leftovers();
      const std::wstring Wanted = L"left in the " + Folder->Name() + L": left-over.tmp";
      if (std::find(Left.begin(), Left.end(), Wanted) == Left.end())
        R.Losses.push_back(L"checker: misses the file left in the " + Folder->Name());
      break;
    }
  R.Struck = R.Losses.empty();
  R.Note = L"a file's backup cut short, " + std::to_wstring(Spoiled.size()) +
           L" things spoiled, one of each kind, and a file left in a folder";
  return R;
}

// ---- no fault: the passes as they run every day ----

TRunResult Clean(TCampaign& C, std::mt19937_64& Rng, int) {
  TRunResult R;
  PlantAndList(C, Rng);
  const std::vector<bool> Planted = C.World.InPlace();
  const double Solve = TimedPass(C, kSolveListName);
  const std::vector<bool> Solved = C.World.InPlace();
  for (const auto& Thing : C.World.Set().Things()) {
    const std::wstring What = Thing->CheckSolved();
    if (!What.empty()) R.Losses.push_back(Thing->Name() + L": after the solve: " + What);
  }
  if (!C.World.StartAgain()) R.Losses.push_back(L"the program started again did not end");
  const int Entries = C.World.WriteUndoList();
  const double UndoMs = Entries > 0 ? TimedPass(C, kRestoreListName) : 0;
  const std::vector<bool> Undone = C.World.InPlace();
  Finish(C, R);

  std::vector<bool> Removes(Planted.size()), Restores(Planted.size());
  size_t Removed = 0;
  for (size_t i = 0; i < Planted.size(); ++i) {
    Removes[i] = Planted[i] && !Solved[i];
    Restores[i] = !Solved[i] && Undone[i];
    Removed += Removes[i];
  }
  if (!C.Clean) {
    C.SolveRemoves = Removes;
    C.UndoRestores = Restores;
  }
  C.Clean = true;
  C.SolvePass.Add(Solve);
  C.UndoPass.Add(UndoMs);
  R.Struck = true;
  R.Note = L"the solve removed " + std::to_wstring(Removed) + L" of " + std::to_wstring(C.World.Set().ItemCount()) +
           L" items in " + Ms(Solve) + L", the undo took " + Ms(UndoMs);
  return R;
}

bool NeedClean(TCampaign& C, std::wstring& Why) {
  if (C.Clean) return true;
  std::mt19937_64 Rng(0);
  Clean(C, Rng, 0);
  if (!C.SolvePass.Longest()) Why = L"the clean solve pass was never seen to take solve.dat";
  return C.SolvePass.Longest() > 0;
}

// ---- kills of the passes ----

TRunResult SolveKill(TCampaign& C, std::mt19937_64& Rng, int) {
  TRunResult R;
  PlantAndList(C, Rng);
  const TKill Kill = KillPass(C, kSolveListName, KillMoment(C, Rng, 0, C.SolvePass.Longest() * kPastEnd, R), C.SolvePass);
  R.Struck = Kill.Killed && Kill.Taken && !AllAre(C.World.InPlace(), C.SolveRemoves, false);
  R.Note = KillNote(Kill, kSolveListName) + L" (then: " + C.World.DataFolderState() + L")";
  C.World.SaveEvidence(C.Evidence, L"after-kill");
  Recover(C, R);
  Finish(C, R);
  return R;
}

TRunResult UndoKill(TCampaign& C, std::mt19937_64& Rng, int) {
  TRunResult R;
  PlantAndList(C, Rng);
  TimedPass(C, kSolveListName);
  if (C.World.WriteUndoList() <= 0) R.Note = L"nothing to undo; ";
  const TKill Kill = KillPass(C, kRestoreListName, KillMoment(C, Rng, 0, C.UndoPass.Longest() * kPastEnd, R), C.UndoPass);
  R.Struck = Kill.Killed && Kill.Taken && !AllAre(C.World.InPlace(), C.UndoRestores, true);
  R.Note += KillNote(Kill, kRestoreListName) + L" (then: " + C.World.DataFolderState() + L")";
  C.World.SaveEvidence(C.Evidence, L"after-kill");
  Recover(C, R);
  Finish(C, R);
  return R;
}

// ---- the data folder on a full drive ----

uint64_t FreeBytes(const std::wstring& Drive) {
  ULARGE_INTEGER Available{}, Total{}, Free{};
  GetDiskFreeSpaceExW((Drive + L"\\").c_str(), &Available, &Total, &Free);
  return Available.QuadPart;
}

std::wstring FillerPath(const TCampaign& C) { return C.SmallDrive + L"\\filler.bin"; }

// Fills the small drive until Free bytes are left (none at all for 0); the free space
// then.
uint64_t FillDrive(const TCampaign& C, uint64_t Free) {
  DeleteFileW(FillerPath(C).c_str());
  const uint64_t Now = FreeBytes(C.SmallDrive);
  if (Now <= Free) return Now;
  NWindows::CHandle File(CreateFileW(FillerPath(C).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  std::vector<char> Zeros(1 << 20);
  for (uint64_t Left = Now - Free; Left;) {
    const DWORD N = static_cast<DWORD>(std::min<uint64_t>(Zeros.size(), Left));
    DWORD Written = 0;
    if (!WriteFile(File, Zeros.data(), N, &Written, nullptr) || !Written) break;  // full
    Left -= Written;
  }
  return FreeBytes(C.SmallDrive);
}

// The data folder on the small drive, with all its room.
bool PrepareFar(TCampaign& C, std::wstring& Why) {
  if (!C.PlaceDataFolder(true)) {
    Why = L"the scanner does not take its data folder from the moved documents folder";
    return false;
  }
  DeleteFileW(FillerPath(C).c_str());
  return true;
}

bool PrepareFarKills(TCampaign& C, std::wstring& Why) { return PrepareFar(C, Why) && NeedClean(C, Why); }

bool PrepareSmallDrive(TCampaign& C, std::wstring& Why) {
  if (!PrepareFar(C, Why)) return false;
  if (C.DriveMeasured) return true;
  std::mt19937_64 Rng(0);
  PlantAndList(C, Rng);
  const uint64_t Before = FreeBytes(C.SmallDrive);
  TimedPass(C, kSolveListName);
  const uint64_t After = FreeBytes(C.SmallDrive);
  C.StoreBytes = Before > After ? Before - After : C.World.Set().Bytes();
  // From no room at all, through every point where the backups stop, to room enough.
  // Eleven levels, so the stride of 5 visits each once in eleven steps.
  for (double Part : {0.0, 1.0 / 64, 1.0 / 8, 1.0 / 4, 3.0 / 8, 1.0 / 2, 5.0 / 8, 3.0 / 4, 7.0 / 8, 63.0 / 64, 2.0})
    C.FreeLevels.push_back(static_cast<uint64_t>(C.StoreBytes * Part));
  C.DriveMeasured = true;
  return true;
}

TRunResult FullDrive(TCampaign& C, std::mt19937_64& Rng, int Step) {
  TRunResult R;
  // Steps go through the levels in a stride, so a few runs already spread over them.
  const size_t Count = C.FreeLevels.size();
  const uint64_t Level = C.FreeLevels[static_cast<size_t>(Step - 1) * 5 % Count];
  PlantAndList(C, Rng);
  const uint64_t Free = FillDrive(C, Level);
  // The drive must really be as full as the level says, or the run proves nothing.
  if (Free > Level + (64 << 10) || Free + (64 << 10) < Level)
    throw std::runtime_error(ToUtf8(L"the small drive has " + SizeText(Free) + L" free, not " + SizeText(Level)));
  TimedPass(C, kSolveListName);
  C.World.SaveEvidence(C.Evidence, L"after-solve");
  R.Struck = Free < C.StoreBytes;
  R.Note = SizeText(Free) + L" free for " + SizeText(C.StoreBytes) + L" of backups";
  // The user tries again on the full drive, then makes room and undoes what is left.
  Recover(C, R);
  DeleteFileW(FillerPath(C).c_str());
  Undo(C, R);
  Finish(C, R);
  return R;
}

// ---- a kill while the pending update is applied ----

const wchar_t kEmptyList[] = L"";

// database.db, the update's archive waiting, its record, and an empty solve.dat, so
// the start ends right after applying the update.
void PlaceUpdateRun(const TCampaign& C) {
  C.World.ResetDataFolder(C.Databases.Current);
  PlaceUpdate(C.World, C.Databases);
  if (!WriteListFile(C.World.DataFile(kSolveListName), std::string())) throw std::runtime_error("cannot write solve.dat");
}

struct TUpdateState {
  bool Archive, Temp;
  TDatabaseState Database;
  bool operator==(const TUpdateState& O) const { return Archive == O.Archive && Temp == O.Temp && Database == O.Database; }
};

TUpdateState UpdateState(const TCampaign& C) {
  // An archive waits as dbaseup_run.db, or claimed by the start that was killed applying it.
  return {UpdateRunExists(), Exists(C.World.DataFile(kTempDatabaseFileName)),
          IdentifyDatabase(C.World.DataFile(kDatabaseFileName), C.Work + L"\\scratch.db")};
}

std::wstring StateText(const TUpdateState& S) {
  return std::wstring(L"database.db is ") + DatabaseStateText(S.Database) + (S.Archive ? L", the archive waits" : L"") +
         (S.Temp ? L", tempfile.db is there" : L"");
}

const TUpdateState kBeforeApply{true, false, TDatabaseState::Old};
const TUpdateState kApplied{false, false, TDatabaseState::New};

bool PrepareUpdate(TCampaign& C, std::wstring& Why) {
  if (C.ApplyMeasured) return true;
  PlaceUpdateRun(C);
  const std::wstring Database = C.World.DataFile(kDatabaseFileName);
  WIN32_FILE_ATTRIBUTE_DATA Old{};
  GetFileAttributesExW(Database.c_str(), GetFileExInfoStandard, &Old);
  TScannerProcess Copy(C.World.Program());
  if (!Copy.Start()) {
    Why = L"cannot start the scanner";
    return false;
  }
  C.ApplyFromMs = Copy.WaitFor(
      [&] {
        WIN32_FILE_ATTRIBUTE_DATA Now{};
        GetFileAttributesExW(Database.c_str(), GetFileExInfoStandard, &Now);
        return !Exists(C.World.DataFile(kPendingUpdateFileName)) || Exists(C.World.DataFile(kTempDatabaseFileName)) ||
               CompareFileTime(&Now.ftLastWriteTime, &Old.ftLastWriteTime) != 0 || Now.nFileSizeLow != Old.nFileSizeLow;
      },
      kPassTimeoutMs);
  Copy.Wait(kPassTimeoutMs);
  C.ApplyToMs = Copy.Elapsed();
  if (C.ApplyFromMs < 0) {
    Why = L"the start was never seen to apply the update";
    return false;
  }
  C.ApplyMeasured = true;
  return true;
}

TRunResult UpdateKill(TCampaign& C, std::mt19937_64& Rng, int) {
  TRunResult R;
  PlaceUpdateRun(C);
  const double At = KillMoment(C, Rng, C.ApplyFromMs * 0.8, C.ApplyToMs * 1.05, R);
  bool Killed;
  {
    TScannerProcess Copy(C.World.Program());
    Start(Copy);
    while (Copy.Running() && Copy.Elapsed() < At) Sleep(1);
    Killed = Copy.Kill();
  }
  const TUpdateState Killed_ = UpdateState(C);
  C.World.SaveEvidence(C.Evidence, L"after-kill");
  R.Struck = Killed && !(Killed_ == kBeforeApply) && !(Killed_ == kApplied);
  R.Note = (Killed ? L"killed " + Ms(At) + L" after the start: " : std::wstring(L"the start ended before the kill: ")) +
           StateText(Killed_);
  if (!C.World.StartAgain()) R.Losses.push_back(L"the program started again did not end");
  const TUpdateState After = UpdateState(C);
  const bool Waits = After.Archive || After.Temp || Exists(C.World.DataFile(kDownloadedUpdateFileName));
  if (After.Database == TDatabaseState::Broken || After.Database == TDatabaseState::Missing)
    R.Losses.push_back(L"database.db is " + std::wstring(DatabaseStateText(After.Database)) + L" after the start again");
  else if (After.Database == TDatabaseState::Old && !Waits && RecordClaimsUpdate(C.World))
    R.Losses.push_back(L"update lost: after the start again database.db is the old one, no archive waits, and "
                       L"lastupdate.xml records the archive as downloaded, so the next online update fetches nothing");
  else if (After.Database == TDatabaseState::Old)
    R.Note += Waits ? L"; after the start again the update still waits" : L"; the update is gone and will be fetched again";
  R.Leftovers = C.World.Leftovers();
  return R;
}

// ---- a newer update handed over while an older one is applied ----

bool PrepareHandover(TCampaign& C, std::wstring& Why) {
  if (C.Databases.Newer.empty() &&
      !BuildNewerArchive(C.Vnkdb, C.Schema, C.Work, C.World.Set(), C.Databases, Why))
    return false;
  return PrepareUpdate(C, Why);
}

bool SameBytes(const std::wstring& A, const std::wstring& B) {
  std::string BytesA, BytesB;
  DWORD Error;
  return ReadWholeFile(A, BytesA, Error) && ReadWholeFile(B, BytesB, Error) && BytesA == BytesB;
}

// The older update waits for the start, the newer one is downloaded (dbaseup.db) for
// the window's hand-over.
void PlaceHandoverRun(const TCampaign& C) {
  PlaceUpdateRun(C);
  if (!CopyFileW(C.Databases.Newer.c_str(), C.World.DataFile(kDownloadedUpdateFileName).c_str(), FALSE))
    throw std::runtime_error("cannot place dbaseup.db");
}

// Lets the start Copy run to a moment: until Reached() holds, looked at without a pause
// (At < 0), or At ms after it began; sooner when it ends.
void RunToMoment(const TScannerProcess& Copy, double At, const std::function<bool()>& Reached) {
  if (At < 0) {
    while (Copy.Running() && !Reached() && Copy.Elapsed() < kPassTimeoutMs) {
    }
  } else {
    while (Copy.Running() && Copy.Elapsed() < At) Sleep(1);
  }
}

// After the user's start again: the newer update is applied, or waits for the next
// start; a download that was never handed over waits for no start.
void CheckNewerKept(const TCampaign& C, TRunResult& R) {
  const TDatabaseState Database = IdentifyDatabase(C.World.DataFile(kDatabaseFileName), C.Work + L"\\scratch.db");
  const bool Waits = SameBytes(C.World.DataFile(kPendingUpdateFileName), C.Databases.Newer);
  if (Database != TDatabaseState::Newer && !Waits)
    R.Losses.push_back(L"newer update lost: after the start again database.db is " +
                       std::wstring(DatabaseStateText(Database)) + L" and no start will apply the newer archive" +
                       (SameBytes(C.World.DataFile(kDownloadedUpdateFileName), C.Databases.Newer)
                            ? L" (it is still the download dbaseup.db)"
                            : L""));
  else if (Database != TDatabaseState::Newer)
    R.Note += L"; after the start again the newer update still waits";
}

// The older update waits for the start, the newer one is downloaded; while the start
// applies the older one, the window's hand-over makes the newer one the next to apply:
// on odd steps the moment the start writes the older one's database (tempfile.db), on
// even ones at a moment drawn over the start.
TRunResult UpdateHandover(TCampaign& C, std::mt19937_64& Rng, int Step) {
  TRunResult R;
  PlaceHandoverRun(C);
  const std::wstring Temp = C.World.DataFile(kTempDatabaseFileName);
  const bool AtWrite = Step % 2 == 1;
  const double Drawn = AtWrite ? -1 : KillMoment(C, Rng, C.ApplyFromMs * 0.8, C.ApplyToMs * 1.05, R);
  bool Running, Writing, HandedOver;
  double At;
  std::wstring Error;
  {
    TScannerProcess Copy(C.World.Program());
    Start(Copy);
    RunToMoment(Copy, Drawn, [&] { return Exists(Temp); });
    At = Copy.Elapsed();
    Running = Copy.Running();
    Writing = Exists(Temp);
    TOptions Options;
    HandedOver = TakeOverUpdate(Options, Error);
    if (!Copy.Wait(kPassTimeoutMs)) R.Losses.push_back(L"the start that applied the older update did not end");
  }
  const TUpdateState Then = UpdateState(C);
  C.World.SaveEvidence(C.Evidence, L"after-hand-over");
  R.Struck = Running && Writing;
  R.Note = L"handed over " + Ms(At) + L" after the start" + (Running ? L"" : L", which had ended") +
           (Writing ? L" while it wrote the older update's database" : L"") +
           (HandedOver ? L"" : L"; the hand-over failed: " + Error) + L" (then: " + StateText(Then) + L")";
  if (!C.World.StartAgain()) R.Losses.push_back(L"the program started again did not end");
  CheckNewerKept(C, R);
  R.Leftovers = C.World.Leftovers();
  return R;
}

// ---- two starts at once, each with an archive to apply ----

// The older update waits, the newer one is downloaded. A start applies the older one and
// is held up half way, as a busy computer holds a process up (on odd steps the moment it
// has claimed the older archive, on even ones at a moment drawn over its apply); then
// the window's hand-over makes the newer one the next to apply and a second start comes
// (a scheduled start and the user's, or two of the user's). The first goes on once the
// second has ended, or after three times as long as a whole start takes. The starts are
// copies that end after their passes (-pass_only), so each does the start's apply and
// nothing else.
TRunResult UpdateTwoStarts(TCampaign& C, std::mt19937_64& Rng, int Step) {
  TRunResult R;
  PlaceHandoverRun(C);
  DeleteFileW(C.World.DataFile(kSolveListName).c_str());
  const std::wstring Pending = C.World.DataFile(kPendingUpdateFileName);
  const bool AtClaim = Step % 2 == 1;
  const double Drawn = AtClaim ? -1 : KillMoment(C, Rng, C.ApplyFromMs * 0.8, C.ApplyToMs * 1.05, R);
  bool Held, Claimed, HandedOver;
  double At;
  std::wstring Error;
  {
    TScannerProcess First(C.World.Program(), kPassOnlySwitch), Second(C.World.Program(), kPassOnlySwitch);
    Start(First);
    RunToMoment(First, Drawn, [&] { return !Exists(Pending); });
    Held = First.Running() && First.Hold();
    At = First.Elapsed();
    Claimed = !Exists(Pending);
    TOptions Options;
    HandedOver = TakeOverUpdate(Options, Error);
    Start(Second);
    Second.Wait(static_cast<DWORD>(C.ApplyToMs * 3));
    if (Held) First.LetGo();
    if (!First.Wait(kPassTimeoutMs)) R.Losses.push_back(L"the first start did not end");
    if (!Second.Wait(kPassTimeoutMs)) R.Losses.push_back(L"the second start did not end");
  }
  const TUpdateState Then = UpdateState(C);
  C.World.SaveEvidence(C.Evidence, L"after-starts");
  R.Struck = Held && Claimed;
  R.Note = std::wstring(Held ? L"the first start held up " : L"the first start had ended ") + Ms(At) +
           L" after it began" + (Held ? (Claimed ? L", the older update claimed" : L", nothing claimed yet") : L"") +
           L"; the newer one handed over and a second start made" +
           (HandedOver ? L"" : L"; the hand-over failed: " + Error) + L" (then: " + StateText(Then) + L")";
  if (!C.World.StartAgain()) R.Losses.push_back(L"the program started again did not end");
  CheckNewerKept(C, R);
  R.Leftovers = C.World.Leftovers();
  return R;
}

// ---- options.ini saved as the window starts ----

// Custom scan folders of each scan in the planted settings: some 300 keys in all.
constexpr size_t kSettingsPaths = 130;
// How far the settings planted for a full drive end short of a block: the start's save
// makes the file longer by more than that.
constexpr size_t kSettingsShortOfBlock = 8;
constexpr DWORD kSettingsTimeoutMs = 30000;
// A kill this soon after the first sign of the save counts as one that struck it.
constexpr double kSaveStruckMs = 20;
// Once its window shows and the settings stay as they are this long, a start is done
// with them: a kill then strikes no save.
constexpr double kQuietMs = 1500;

std::wstring SettingsFile(const TCampaign& C) { return C.World.DataFile(L"options.ini"); }

// Odd steps plant UTF-16LE, as the product writes a new file, even ones ANSI, as
// earlier versions did.
TPlantedSettings RunSettings(int Step, size_t ShortOfBlock = 0) {
  return TPlantedSettings(Step % 2 == 0, kSettingsPaths, ShortOfBlock);
}

void PlantSettings(const TCampaign& C, const TPlantedSettings& Settings) {
  C.World.ResetDataFolder(C.Databases.Current);
  Settings.Plant(SettingsFile(C));
}

// Lets a start of the window run until its window is visible and options.ini has been
// left alone for a while, then ends it; true when it was still running then.
bool RunUntilQuiet(const TCampaign& C, TScannerProcess& Copy) {
  TSettingsWatch Watch(SettingsFile(C));
  double Since = 0;
  while (Copy.Running() && Copy.Elapsed() < kSettingsTimeoutMs) {
    if (Watch.Changed()) {
      Watch = TSettingsWatch(SettingsFile(C));
      Since = Copy.Elapsed();
    }
    const HWND Window = Copy.MainWindow();
    if (!Window || !IsWindowVisible(Window)) Since = Copy.Elapsed();
    if (Copy.Elapsed() - Since > kQuietMs) break;
    Sleep(10);
  }
  return Copy.Kill();
}

// The user's start after the fault: the window again, which reads the settings (and
// would write a first start's over them).
std::vector<std::wstring> StartAgainAndCheck(const TCampaign& C, const TPlantedSettings& Settings) {
  TScannerProcess Copy(C.World.Program());
  Start(Copy);
  RunUntilQuiet(C, Copy);
  return Settings.Check(SettingsFile(C), C.Work);
}

std::wstring LostText(const std::vector<std::wstring>& Lost, const TPlantedSettings& Settings) {
  return std::to_wstring(Lost.size()) + L" of " + std::to_wstring(Settings.KeyCount()) + L" keys lost";
}

bool PrepareSettings(TCampaign& C, std::wstring& Why) {
  if (C.SaveMeasured) return true;
  const TPlantedSettings Settings = RunSettings(1);
  PlantSettings(C, Settings);
  TScannerProcess Copy(C.World.Program());
  const TSettingsWatch Watch(SettingsFile(C));
  Start(Copy);
  C.SaveAtMs = Copy.WaitFor([&] { return Watch.Changed(); }, kSettingsTimeoutMs);
  RunUntilQuiet(C, Copy);
  if (C.SaveAtMs < 0) {
    Why = L"the window's start was never seen to save options.ini";
    return false;
  }
  C.SaveMeasured = true;
  return true;
}

// A kill while the start saves: on odd pairs of steps the moment the file or a file
// beside it first changes, on even pairs at a moment drawn over the start.
TRunResult SettingsKill(TCampaign& C, std::mt19937_64& Rng, int Step) {
  TRunResult R;
  const TPlantedSettings Settings = RunSettings(Step);
  PlantSettings(C, Settings);
  const bool AtChange = (Step - 1) / 2 % 2 == 0;
  const double At = AtChange ? -1 : KillMoment(C, Rng, 0, C.SaveAtMs * kPastEnd, R);
  TScannerProcess Copy(C.World.Program());
  const TSettingsWatch Watch(SettingsFile(C));
  Start(Copy);
  double Seen = -1;
  // No pause between looks: the old way of saving empties the file for a moment only.
  while (Copy.Running() && Copy.Elapsed() < (AtChange ? kSettingsTimeoutMs : At)) {
    if (Seen < 0 && Watch.Changed()) Seen = Copy.Elapsed();
    if (AtChange && Seen >= 0) break;
  }
  const double KilledAt = Copy.Elapsed();
  const bool Killed = Copy.Kill();
  R.Struck = Killed && Seen >= 0 && KilledAt - Seen <= kSaveStruckMs;
  const std::vector<std::wstring> AfterKill = Settings.Check(SettingsFile(C), C.Work);
  C.World.SaveEvidence(C.Evidence, L"after-kill");
  R.Note = std::wstring(Step % 2 ? L"UTF-16LE" : L"ANSI") + L" settings, killed " + Ms(KilledAt) + L" after the start" +
           (Seen < 0 ? L" before the save began" : L", " + Ms(KilledAt - Seen) + L" after the save began") +
           L"; then " + LostText(AfterKill, Settings);
  R.Losses = StartAgainAndCheck(C, Settings);
  R.Note += L", after the start again " + LostText(R.Losses, Settings);
  R.Leftovers = C.World.Leftovers();
  return R;
}

// The data folder on the small drive, with the settings planted so that the start's save
// needs one more block, filled to a level around the size of the file.
TRunResult SettingsFull(TCampaign& C, std::mt19937_64&, int Step) {
  TRunResult R;
  const TPlantedSettings Settings = RunSettings(Step, kSettingsShortOfBlock);
  PlantSettings(C, Settings);
  const uint64_t Size = Settings.Bytes().size();
  const uint64_t Levels[] = {0, 4096, Size / 2, Size - 4096, Size + (64 << 10)};
  const uint64_t Level = Levels[static_cast<size_t>(Step - 1) % (sizeof(Levels) / sizeof(Levels[0]))];
  const uint64_t Free = FillDrive(C, Level);
  if (Free > Level + 8192 || Free + 8192 < Level)
    throw std::runtime_error(ToUtf8(L"the small drive has " + SizeText(Free) + L" free, not " + SizeText(Level)));
  {
    TScannerProcess Copy(C.World.Program());
    Start(Copy);
    RunUntilQuiet(C, Copy);
  }
  // Room for a whole new copy of the file there was not.
  R.Struck = Free < Size + 4096;
  const std::vector<std::wstring> AfterSave = Settings.Check(SettingsFile(C), C.Work);
  C.World.SaveEvidence(C.Evidence, L"after-save");
  R.Note = std::wstring(Step % 2 ? L"UTF-16LE" : L"ANSI") + L" settings of " + SizeText(Size) + L", " +
           SizeText(Free) + L" free; the save was " + (Settings.Saved(SettingsFile(C), C.Work) ? L"" : L"not ") +
           L"made, " + LostText(AfterSave, Settings);
  // The user makes room and starts again.
  DeleteFileW(FillerPath(C).c_str());
  R.Losses = StartAgainAndCheck(C, Settings);
  R.Note += L", after the start again " + LostText(R.Losses, Settings);
  R.Leftovers = C.World.Leftovers();
  return R;
}

}  // namespace

bool TCampaign::PlaceDataFolder(bool ToFar) {
  if (ToFar == Far) return true;
  Far = ToFar;
  Clean = false;
  SolvePass = TPassTimes();
  UndoPass = TPassTimes();
  return World.MoveDocuments(ToFar ? SmallDrive + L"\\Documents" : std::wstring());
}

const TScenario kScenarios[] = {
    {L"selftest", L"spoils caught", false, 1, 1, PrepareNothing, SelfTest},
    {L"clean", L"-", false, 1, 3, PrepareNothing, Clean},
    {L"solve-kill", L"mid-pass", false, 4, 100, NeedClean, SolveKill},
    {L"undo-kill", L"mid-pass", false, 4, 100, NeedClean, UndoKill},
    // The same kills with the data folder on another drive: the backups are copies there.
    {L"solve-kill-far", L"mid-pass", true, 2, 50, PrepareFarKills, SolveKill},
    {L"undo-kill-far", L"mid-pass", true, 2, 50, PrepareFarKills, UndoKill},
    // Eleven fill levels, each twice; the drive is full (struck) at ten of them.
    {L"full-drive", L"drive full", true, 2, 20, PrepareSmallDrive, FullDrive},
    {L"update-kill", L"mid-apply", false, 3, 30, PrepareUpdate, UpdateKill},
    {L"update-handover", L"mid-apply", false, 2, 20, PrepareHandover, UpdateHandover},
    {L"update-two-starts", L"mid-apply", false, 2, 20, PrepareHandover, UpdateTwoStarts},
    // Half the kills the moment the save shows, half at a moment drawn over the start.
    {L"settings-kill", L"mid-save", false, 2, 30, PrepareSettings, SettingsKill},
    // Five fill levels, each twice; the drive has no room for a new copy at four of them.
    {L"settings-full", L"drive full", true, 2, 8, PrepareFar, SettingsFull},
};
const size_t kScenarioCount = sizeof(kScenarios) / sizeof(kScenarios[0]);
