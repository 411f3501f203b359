// The one writer every file rewrite of the product goes through: the new contents are
// swapped in whole or not at all, and the old file keeps what the system knows of it.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <set>

#include "ChildProcess.h"
#include "LinkFixture.h"
#include "PlantedNames.h"
#include "TestSupport.h"
#include "base/DataFolderNames.h"
#include "base/OpenedItself.h"
#include "base/WholeFile.h"
#include "win/Handle.h"
#include "win/SecurityDescriptor.h"

using namespace vnktest;

namespace {

// Nothing of our write may stay beside the file, whatever its outcome. (What the
// system's ReplaceFileW itself leaves after a failure is not ours to clear.)
bool NothingBeside(const std::wstring& Folder, const std::wstring& Name) {
  WIN32_FIND_DATAW Data;
  HANDLE Find = FindFirstFileW((Folder + L"*").c_str(), &Data);
  bool Clean = true;
  if (Find == INVALID_HANDLE_VALUE) return Clean;
  do {
    const std::wstring Found = Data.cFileName;
    if (Found.size() > Name.size() && Found.compare(0, Name.size() + 1, Name + L".") == 0) Clean = false;
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Clean;
}

TEST(WholeFile, NewAndReplacedFilesHoldTheNewBytesAndKeepTheirAttributes) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"f.txt";
  DWORD Error = 0;
  ASSERT_TRUE(WriteWholeFile(Path, "first", Error)) << Error;
  EXPECT_EQ(ReadFileBytes(Path), "first");
  ASSERT_TRUE(SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(WriteWholeFile(Path, std::string("se\0cond", 7), Error)) << Error;
  EXPECT_EQ(ReadFileBytes(Path), std::string("se\0cond", 7));
  EXPECT_EQ(GetFileAttributesW(Path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(NothingBeside(Dir.Path(), L"f.txt"));

  std::string Back;
  ASSERT_TRUE(ReadWholeFile(Path, Back, Error));
  EXPECT_EQ(Back, std::string("se\0cond", 7));
  EXPECT_FALSE(ReadWholeFile(Path, Back, Error, 6));
  EXPECT_EQ(Error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  EXPECT_TRUE(Back.empty());
  EXPECT_FALSE(ReadWholeFile(Dir.Path() + L"none.txt", Back, Error));
  EXPECT_EQ(Error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // The head of a file: cut at the limit instead of refused.
  bool Cut = false;
  ASSERT_TRUE(ReadFileHead(Path, Back, Error, 4, Cut));
  EXPECT_EQ(Back, std::string("se\0c", 4));
  EXPECT_TRUE(Cut);
  ASSERT_TRUE(ReadFileHead(Path, Back, Error, 7, Cut));
  EXPECT_EQ(Back, std::string("se\0cond", 7));
  EXPECT_FALSE(Cut);
}

TEST(WholeFile, AFileThatMayNotBeReplacedKeepsItsBytes) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"f.txt";
  struct {
    const char* Name;
    DWORD Attributes;
    DWORD HolderShare;  // a reader holding the file, sharing this; ~0u: none
  } Cases[] = {
      {"read-only", FILE_ATTRIBUTE_READONLY, ~0u},
      {"held without delete sharing", FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFileBytes(Path, "old");
    ASSERT_TRUE(SetFileAttributesW(Path.c_str(), C.Attributes));
    HANDLE Holder = INVALID_HANDLE_VALUE;
    if (C.HolderShare != ~0u) {
      Holder = CreateFileW(Path.c_str(), GENERIC_READ, C.HolderShare, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(Holder, INVALID_HANDLE_VALUE);
    }
    DWORD Error = 0;
    EXPECT_FALSE(WriteWholeFile(Path, "new", Error));
    EXPECT_NE(Error, static_cast<DWORD>(ERROR_SUCCESS));
    if (Holder != INVALID_HANDLE_VALUE) CloseHandle(Holder);
    EXPECT_EQ(ReadFileBytes(Path), "old");
    EXPECT_TRUE(NothingBeside(Dir.Path(), L"f.txt"));
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// ---- the file is never missing, and a swap left half done is recovered ----

const int kSwaps = 400;

std::string Version(int I) { return "version " + std::to_string(I) + std::string(4000, static_cast<char>('a' + I % 26)); }

// The writer of the test below: swaps new contents into the file named by
// VNK_SWAP_FILE, kSwaps times.
TEST(WholeFileSwapper, DISABLED_SwapsInALoop) {
  wchar_t Path[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"VNK_SWAP_FILE", Path, MAX_PATH), 0u);
  for (int I = 1; I <= kSwaps; ++I) {
    DWORD Error = 0;
    ASSERT_TRUE(WriteWholeFile(Path, Version(I), Error)) << Error;
  }
}

// Another process looks at the file as fast as it can while it is swapped: it is there
// at every look, and holds one whole version each time. (The system's ReplaceFileW under
// Wine left no file in about one look in eight.)
TEST(WholeFile, AnotherProcessFindsTheFileAtEveryLookWhileItIsSwapped) {
  TTempFolder Dir;
  const std::wstring Path = Dir.Path() + L"swapped.ini";
  DWORD Error = 0;
  ASSERT_TRUE(WriteWholeFile(Path, Version(0), Error));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VNK_SWAP_FILE", Path.c_str()));
  NWindows::CHandle Writer = StartSelfTest(L"WholeFileSwapper.DISABLED_SwapsInALoop");
  SetEnvironmentVariableW(L"VNK_SWAP_FILE", nullptr);
  ASSERT_TRUE(Writer.IsValid());
  int Looks = 0, Missing = 0, Torn = 0;
  std::set<std::string> Seen;
  while (WaitForSingleObject(Writer, 0) == WAIT_TIMEOUT) {
    ++Looks;
    if (GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ++Missing;
      continue;
    }
    // A reader that holds the file makes the swap wait for it: only every so often.
    if (Looks % 16) continue;
    NWindows::CHandle File(CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
    if (!File) {
      ++Missing;
      continue;
    }
    char Buffer[8192];
    DWORD Got = 0;
    ReadFile(File, Buffer, sizeof(Buffer), &Got, nullptr);
    const std::string Text(Buffer, Got);
    const int Number = Text.size() > 8 ? atoi(Text.c_str() + 8) : -1;
    if (Number < 0 || Text != Version(Number)) ++Torn;
    Seen.insert(Text.substr(0, 12));
  }
  EXPECT_EQ(WaitExitCode(Writer), 0);
  ASSERT_GT(Seen.size(), 20u) << "the looks fell among the swaps (" << Looks << " looks)";
  EXPECT_EQ(Missing, 0) << "of " << Looks << " looks";
  EXPECT_EQ(Torn, 0) << "of " << Looks << " looks";
  EXPECT_EQ(ReadFileBytes(Path), Version(kSwaps));
  EXPECT_TRUE(NothingBeside(Dir.Path(), L"swapped.ini"));
}

// What a reader of Path finds, after a start's clearing of Folder (Clear) or by itself:
// Read, or nothing (nullptr).
void ExpectRecovered(const std::wstring& Folder, const std::wstring& Path, bool Clear, const char* Read) {
  if (Clear) ClearSwapLeftovers(Folder);
  std::string Bytes;
  DWORD Error = 0;
  EXPECT_EQ(ReadWholeFile(Path, Bytes, Error), Read != nullptr) << Error;
  if (Read) {
    EXPECT_EQ(Bytes, Read);
  }
}

// What a writer killed half way leaves: its new contents beside the file, and the file
// itself or not (a swap that removed the old file first). A reader recovers the newest
// whole copy of an ended writer; a start clears the rest, never a running writer's.
TEST(WholeFile, AnEndedWritersCopyIsRecoveredWhenTheFileIsGoneAndClearedOtherwise) {
  const DWORD Ended = EndedProcessId(), Other = EndedProcessId();
  ASSERT_NE(Ended, 0u);
  ASSERT_NE(Other, 0u);
  const DWORD Running = GetCurrentProcessId();
  const auto Beside = [](const std::wstring& Path, DWORD Pid) { return Path + L"." + std::to_wstring(Pid) + L".vnknew"; };
  struct TCopy {
    DWORD Writer;
    const char* Bytes;
    bool KeptByARead;  // a start's clearing keeps only a running writer's
  };
  struct {
    const char* Name;
    const char* File;  // nullptr: missing
    std::vector<TCopy> Copies;  // oldest first
    const char* Read;  // what a reader finds; nullptr: nothing
  } Cases[] = {
      {"file gone, one ended writer's copy", nullptr, {{Ended, "new", false}}, "new"},
      {"file gone, the newest of two copies", nullptr, {{Other, "older", true}, {Ended, "newest", false}}, "newest"},
      {"file there: the copy is no newer file", "old", {{Ended, "new", true}}, "old"},
      {"file gone, only a running writer's copy", nullptr, {{Running, "half", true}}, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (bool Clear : {false, true}) {
      TTempFolder Dir;
      const std::wstring Path = Dir.Path() + L"backups.ini";
      if (C.File) WriteFileBytes(Path, C.File);
      ULONGLONG Time = kLongAgo;
      for (const TCopy& Copy : C.Copies) {
        WriteFileBytes(Beside(Path, Copy.Writer), Copy.Bytes);
        SetFileTimes(Beside(Path, Copy.Writer), Time += 10000000);
      }
      ASSERT_EQ(FileExists(Path), C.File != nullptr);
      ExpectRecovered(Dir.Path(), Path, Clear, C.Read);
      for (const TCopy& Copy : C.Copies) {
        const bool Kept = Clear ? Copy.Writer == Running : Copy.KeptByARead;
        EXPECT_EQ(FileExists(Beside(Path, Copy.Writer)), Kept) << Copy.Bytes << (Clear ? " after a clearing" : "");
      }
      DeleteFileW(Beside(Path, Running).c_str());
    }
  }
}

// Another user put hard links to a file of the system's and folders at the names the new
// contents may take (the one older versions used, which every user can foresee, and the
// first ones this writer draws): the file is written all the same, fresh or existing,
// and nothing of it reaches the linked file.
TEST(WholeFile, NothingThatStandsAtTheNamesOfTheNewContentsIsWrittenThrough) {
  for (const bool Fresh : {true, false}) {
    SCOPED_TRACE(Fresh ? "a new file" : "an existing file");
    TTempFolder Dir;
    const std::wstring Path = Dir.Path() + L"backups.ini", Victim = Dir.Path() + L"win.ini";
    WriteFileBytes(Victim, "the system's");
    if (!Fresh) WriteFileBytes(Path, "old");
    TCountedNameDraws Draws;
    const std::wstring Links[] = {PidName(Path, kNewSuffix), DrawnName(Path, kNewSuffix, 1)};
    for (const std::wstring& Link : Links) ASSERT_NO_FATAL_FAILURE(HardLink(Link, Victim));
    const std::wstring Folder = DrawnName(Path, kNewSuffix, 2);
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));

    DWORD Error = 0;
    ASSERT_TRUE(WriteWholeFile(Path, "the index", Error)) << Error;
    EXPECT_EQ(ReadFileBytes(Path), "the index");
    EXPECT_EQ(LinkCount(Path), 1u);
    EXPECT_EQ(ReadFileBytes(Victim), "the system's");
    EXPECT_EQ(LinkCount(Victim), 3u) << "every link stays as it was";
    EXPECT_TRUE(FileExists(Folder));
  }
}

// What another user who may delete files in the folder does the moment new contents are
// written and not yet swapped in, when the new file's name shows in every listing: its
// file goes and a hard link to a file of the system's, or a file of that user's own,
// takes its name. Nothing of theirs is renamed in as the file, nothing reaches the linked
// file, and the new contents are in place.
struct TStandIn {
  const char* Name;
  void (*Plant)(const std::wstring& At);
};
std::wstring StandInVictim;
const TStandIn* StandIn = nullptr;
std::wstring StandInAt;  // the new file's name at the moment; empty until then

void PutStandIn(const std::wstring& NewFile) {
  StandInAt = FileExists(NewFile) ? NewFile : L"(not there)";
  // It takes the name wherever the system lets it.
  if (!DeleteFileW(NewFile.c_str())) MoveFileExW(NewFile.c_str(), (NewFile + L".gone").c_str(), 0);
  if (!FileExists(NewFile)) StandIn->Plant(NewFile);
}

TEST(WholeFile, NothingPutAtTheNewFilesNameBeforeTheSwapIsRenamedIn) {
  const TStandIn Cases[] = {
      {"a hard link to a file of the system's",
       [](const std::wstring& At) { CreateHardLinkW(At.c_str(), StandInVictim.c_str(), nullptr); }},
      {"a file of that user's own", [](const std::wstring& At) { WriteFileBytes(At, "theirs"); }},
  };
  for (const TStandIn& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const bool Fresh : {true, false}) {
      SCOPED_TRACE(Fresh ? "a new file" : "an existing file");
      TTempFolder Dir;
      const std::wstring Path = Dir.Path() + L"backups.ini";
      StandInVictim = Dir.Path() + L"win.ini";
      WriteFileBytes(StandInVictim, "the system's");
      if (!Fresh) WriteFileBytes(Path, "old");
      StandIn = &C;
      StandInAt.clear();
      SetBeforeSwap(PutStandIn);
      DWORD Error = 0;
      const bool Written = WriteWholeFile(Path, "the index", Error);
      SetBeforeSwap(nullptr);
      ASSERT_TRUE(StandInAt.size() > 0 && StandInAt != L"(not there)") << "the moment came, with the new file there";
      EXPECT_TRUE(Written) << Error;
      EXPECT_EQ(ReadFileBytes(Path), "the index");
      EXPECT_EQ(LinkCount(Path), 1u);
      EXPECT_EQ(ReadFileBytes(StandInVictim), "the system's");
    }
  }
}

// The file replaced keeps its attributes, and its access list where its owner is one the
// product trusts (a hosts file an administrator opened to every user stays so); an access
// list is never taken from a file another user put in its place that lets everyone
// change it. The same for new contents written whole and for a finished file swapped in.
// (Wine keeps of an access list only what its Unix file's mode can say: who may change it
// shows.)
TEST(WholeFile, TheOldFilesAccessListIsKeptOnlyFromAnOwnerTheProductTrusts) {
  const ACCESS_MASK Change = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC;
  for (const bool Finished : {false, true}) {
    SCOPED_TRACE(Finished ? "a finished file swapped in" : "new contents written whole");
    for (const bool AnotherUsers : {false, true}) {
      SCOPED_TRACE(AnotherUsers ? "another user's" : "the product's own");
      TTempFolder Dir;
      const std::wstring Path = Dir.Path() + L"hosts", Finish = Dir.Path() + L"hosts.new";
      WriteFileBytes(Path, "old");
      ASSERT_FALSE(RightsOf(Path, L"S-1-1-0") & Change) << "a new file: everyone reads it only";
      if (AnotherUsers) {
        ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(Path));
      }
      NWindows::CSddlSecurityDescriptor Sd;
      BOOL Present = FALSE, Defaulted = FALSE;
      PACL Acl = nullptr;
      ASSERT_TRUE(Sd.FromString(L"D:P(A;;FA;;;WD)") && GetSecurityDescriptorDacl(Sd.Get(), &Present, &Acl, &Defaulted));
      ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(Path.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      Acl, nullptr),
                static_cast<DWORD>(ERROR_SUCCESS));
      ASSERT_TRUE(RightsOf(Path, L"S-1-1-0") & Change) << "everyone may change it, as read back";
      ASSERT_TRUE(SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_HIDDEN));

      DWORD Error = 0;
      if (Finished) {
        WriteFileBytes(Finish, "the hosts");
        ASSERT_TRUE(SwapInFile(Finish, Path, Error)) << Error;
      } else {
        ASSERT_TRUE(WriteWholeFile(Path, "the hosts", Error)) << Error;
      }
      EXPECT_EQ(ReadFileBytes(Path), "the hosts");
      EXPECT_TRUE(GetFileAttributesW(Path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
      EXPECT_EQ((RightsOf(Path, L"S-1-1-0") & Change) != 0, !AnotherUsers);
    }
  }
}

// A start takes back only what the product's own writer leaves: a plain file with one
// link (of an owner it trusts: base/TrustedOwner.h, shown by its own test as Wine keeps
// no owner). A hard link put under such a name is set aside and never renamed in as the
// file; a folder there is left; an older left-over of the writer's own is taken instead.
// The newest of the writer's own that another program holds is never passed over for an
// older one: it is taken once it is free.
TEST(WholeFile, ALeftOverIsTakenBackOnlyWhenItIsWhatTheWriterLeaves) {
  const DWORD Ended = EndedProcessId();
  ASSERT_NE(Ended, 0u);
  enum class TAt { Nothing, Link, Folder, Held };
  struct {
    const char* Name;
    TAt Newest;         // what stands under the newest left-over's name
    bool WritersOwn;    // an older left-over of the writer's own beside it
    const char* Read;   // what a reader finds; nullptr: nothing
  } Cases[] = {
      {"a hard link to another file", TAt::Link, false, nullptr},
      {"a hard link, and the writer's own older one", TAt::Link, true, "the writer's"},
      {"a folder, and the writer's own older one", TAt::Folder, true, "the writer's"},
      {"the writer's own, named as this version names it", TAt::Nothing, true, "the writer's"},
      {"the writer's own newest, held by another program, and an older one", TAt::Held, true, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (bool Clear : {false, true}) {
      SCOPED_TRACE(Clear ? "a start's clearing" : "a reader");
      TTempFolder Dir;
      const std::wstring Path = Dir.Path() + L"backups.ini", Victim = Dir.Path() + L"win.ini";
      const std::wstring Own = DrawnName(Path, kNewSuffix, 7, Ended), Newest = PidName(Path, kNewSuffix, Ended);
      WriteFileBytes(Victim, "the system's");
      if (C.WritersOwn) {
        WriteFileBytes(Own, "the writer's");
        SetFileTimes(Own, kLongAgo);
      }
      if (C.Newest == TAt::Link) {
        // A link shares its file's times: the newer the linked file, the newer the name.
        SetFileTimes(Victim, kLongAgo + 10000000);
        ASSERT_NO_FATAL_FAILURE(HardLink(Newest, Victim));
      } else if (C.Newest == TAt::Folder) {
        ASSERT_TRUE(CreateDirectoryW(Newest.c_str(), nullptr));
      }
      NWindows::CHandle Holder;
      if (C.Newest == TAt::Held) {
        WriteFileBytes(Newest, "the newest");
        SetFileTimes(Newest, kLongAgo + 10000000);
        // An indexer reading it, sharing no deletion.
        Holder.Attach(CreateFileW(Newest.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Holder.IsValid());
      }
      ASSERT_FALSE(FileExists(Path));

      ExpectRecovered(Dir.Path(), Path, Clear, C.Read);
      if (C.Read) {
        EXPECT_EQ(LinkCount(Path), 1u);
      }
      EXPECT_EQ(ReadFileBytes(Victim), "the system's");
      if (C.Newest == TAt::Link) {
        EXPECT_FALSE(FileExists(Newest));
        const std::vector<std::wstring> Aside = NamesIn(Dir.Path(), L"backups.ini.*.vnkaside");
        ASSERT_EQ(Aside.size(), 1u) << "the link is set aside";
        EXPECT_EQ(LinkCount(Dir.Path() + Aside[0]), 2u) << "as the link";
      }
      if (C.Newest == TAt::Folder) {
        EXPECT_TRUE(FileExists(Newest)) << "a folder is left where it stands";
      }
      if (C.Newest == TAt::Held) {
        EXPECT_TRUE(FileExists(Newest));
        Holder.Close();
        // A later start.
        ExpectRecovered(Dir.Path(), Path, Clear, "the newest");
      }
    }
  }
}

// A link another user put at a left-over's name: a start neither renames it in nor
// deletes what it leads to (Wine deletes and renames what a link made on its Unix side
// leads to, whatever the flags say), whether the file it would be for is there or not.
TEST(WholeFile, ALinkAtALeftOversNameIsNeverFollowed) {
  const DWORD Ended = EndedProcessId();
  ASSERT_NE(Ended, 0u);
  for (const bool FileThere : {false, true}) {
    SCOPED_TRACE(FileThere ? "the file there" : "the file missing");
    TTempFolder Dir;
    const std::wstring Victim = Dir.Path() + L"win.ini";
    WriteFileBytes(Victim, "the system's");
    if (FileThere) {
      WriteFileBytes(Dir.Path() + L"backups.ini", "the index");
      WriteFileBytes(Dir.Path() + L"hosts", "the hosts");
    }
    TTurnedLink New, Copy;
    ASSERT_NO_FATAL_FAILURE(New.Turn(PidName(Dir.Path() + L"backups.ini", kNewSuffix, Ended), Victim));
    ASSERT_NO_FATAL_FAILURE(Copy.Turn(PidName(Dir.Path() + L"hosts", kCopySuffix, Ended), Victim));

    ClearSwapLeftovers(Dir.Path());
    EXPECT_EQ(ReadFileBytes(Victim), "the system's");
    EXPECT_EQ(FileExists(Dir.Path() + L"backups.ini"), FileThere) << "never renamed in";
    if (FileThere) {
      EXPECT_EQ(ReadFileBytes(Dir.Path() + L"backups.ini"), "the index");
    }
    for (const std::wstring& Name : NamesIn(Dir.Path(), L"*"))
      EXPECT_TRUE(Name == L"win.ini" || Name == L"backups.ini" || Name == L"hosts" ||
                  FinalPathOf(Dir.Path() + Name) == FinalPathOf(Victim))
          << Narrow(Name);
  }
}

TEST(WholeFile, AStartClearsWhatTheSystemsOwnReplaceAndEndedCopiesLeftAndNothingElse) {
  TTempFolder Dir;
  const DWORD Ended = EndedProcessId();
  ASSERT_NE(Ended, 0u);
  const std::wstring Copy = L"hosts." + std::to_wstring(Ended) + L".vnkcopy";
  const std::wstring RunningCopy = L"hosts." + std::to_wstring(GetCurrentProcessId()) + L".vnkcopy";
  const std::pair<std::wstring, bool> Files[] = {
      {L"rf1A2B.tmp", false}, {L"RF0.TMP", false},    {L"rfffff.tmp", false}, {L"rf.tmp", true},
      {L"rfzz.tmp", true},    {L"rf12345.tmp", true}, {L"other.tmp", true},  {L"hosts", true},
      {Copy, false},          {RunningCopy, true},
  };
  for (const auto& F : Files) WriteFileBytes(Dir.Path() + F.first, "x");
  ClearSwapLeftovers(Dir.Path());
  for (const auto& F : Files) EXPECT_EQ(FileExists(Dir.Path() + F.first), F.second) << Narrow(F.first);
  EXPECT_EQ(ReadFileBytes(Dir.Path() + L"hosts"), "x") << "a copy cut short is never renamed in";

  // What another program left beside a file in the same way of naming is not ours: not
  // cleared, and never renamed in for a file that is missing.
  const std::wstring Foreign = Dir.Path() + L"lost." + std::to_wstring(Ended) + L".tmp";
  WriteFileBytes(Foreign, "theirs");
  ClearSwapLeftovers(Dir.Path());
  std::string Bytes;
  DWORD Error = 0;
  EXPECT_FALSE(ReadWholeFile(Dir.Path() + L"lost", Bytes, Error));
  EXPECT_EQ(ReadFileBytes(Foreign), "theirs");
}

}  // namespace
