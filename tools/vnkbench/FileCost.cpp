// vnkbench filecost: where the time of one file of the file scan goes. Lists the files
// of one folder (not below it), then times each step of reading a file, one step kind
// at a time over all the files, and prints the mean microseconds per file of each:
//
//   vnkbench filecost --path DIR [--db DB] [--key TEXT] [--rounds N]
//
// The steps are those the scan can take or avoid: opening with and without the
// sequential-scan hint, asking the size of an open file, asking a path's attributes,
// one ReadFile of the whole small file, the extra ReadFile that only finds the end,
// closing, the MD5 of the data, and (with --db) the signature lookup of a digest.
#include "FileCost.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "areas/Md5.h"
#include "db/Database.h"
#include "db/SQLiteStatement.h"
#include "win/FindFile.h"

namespace {

// Seconds on the performance counter, meaningful only as a difference of two calls. The frequency
// is asked once, on the first call and before that call reads the counter, so no measured span
// includes the query. At 10,000,000 ticks a second, 25,000 ticks give 0.0025 s.
double Now() {
  static LARGE_INTEGER Frequency = [] {
    LARGE_INTEGER F;
    QueryPerformanceFrequency(&F);
    return F;
  }();
  LARGE_INTEGER T;
  QueryPerformanceCounter(&T);
  return static_cast<double>(T.QuadPart) / static_cast<double>(Frequency.QuadPart);
}

// Sharing both read and write lets a file open if another program is writing to it. Flags goes in
// as the flags and attributes argument, so 0 and FILE_FLAG_SEQUENTIAL_SCAN differ in nothing else.
// Failure gives INVALID_HANDLE_VALUE, not null.
HANDLE Open(const std::wstring& Path, DWORD Flags) {
  return CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, Flags,
                     nullptr);
}

// One row of the printed table. Time runs once per file in each round and does its own
// preparation, such as opening or a first read, outside the span it returns.
struct TStep {
  const wchar_t* Name;
  // Times one file: the seconds of the measured call alone.
  std::function<double(const std::wstring& Path, std::vector<uint8_t>& Buffer)> Time;
};

// The callable is already wrapped in its std::function when Begin is taken, so only the indirect
// call itself adds to the result.
double Timed(const std::function<void()>& Call) {
  const double Begin = Now();
  Call();
  return Now() - Begin;
}

}  // namespace

// Folder must not be empty, because its last character is read below; FileCostCommand refuses an
// empty path before calling. Returns 1 if no files are listed, otherwise 0.
int FileCost(const std::wstring& Folder, int Rounds) {
  std::vector<std::wstring> Files;
  // Holds the starting time first and the elapsed time after the listing.
  double ListSeconds = Now();
  {
    NWindows::CFindFile Find;
    WIN32_FIND_DATAW Data;
    const std::wstring Base = Folder.back() == L'\\' ? Folder : Folder + L"\\";
    // FindFirst already fills Data with the first entry, so the body runs before FindNext is
    // asked. Folders are skipped, "." and ".." among them.
    if (Find.FindFirst(Base + L"*.*", Data)) do
        if (!NWindows::CFindFile::IsFolder(Data)) Files.push_back(Base + Data.cFileName);
      while (Find.FindNext(Data));
  }
  ListSeconds = Now() - ListSeconds;
  // Also keeps the divisions by Files.size() further down from dividing by zero.
  if (Files.empty()) {
    fwprintf(stderr, L"vnkbench: no files in %ls\n", Folder.c_str());
    return 1;
  }

  // Stays unprepared without an open database, which the lookup step checks. It is declared before
  // Steps because a lambda there holds a reference to it.
  TSQLiteStatement Lookup;
  if (DatabaseConnection)
    Lookup.Prepare(DatabaseConnection, L"SELECT not_include, spyware_id FROM MD5 WHERE checksum = ?");

  const std::vector<TStep> Steps = {
      {L"CreateFileW (no flags)",
       [](const std::wstring& Path, std::vector<uint8_t>&) {
         HANDLE H = INVALID_HANDLE_VALUE;
         const double T = Timed([&] { H = Open(Path, 0); });
         CloseHandle(H);
         return T;
       }},
      {L"CreateFileW (FILE_FLAG_SEQUENTIAL_SCAN)",
       [](const std::wstring& Path, std::vector<uint8_t>&) {
         HANDLE H = INVALID_HANDLE_VALUE;
         const double T = Timed([&] { H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN); });
         CloseHandle(H);
         return T;
       }},
      {L"NtCreateFile by name relative to an open handle of the folder",
       [](const std::wstring& Path, std::vector<uint8_t>&) {
         // The folder handle is kept between calls and reopened only when the folder changes, so
         // its cost stays outside the timed call.
         static std::wstring OpenFolder;
         static HANDLE Folder = INVALID_HANDLE_VALUE;
         const std::wstring FolderPath = Path.substr(0, Path.find_last_of(L'\\'));
         if (FolderPath != OpenFolder) {
           if (Folder != INVALID_HANDLE_VALUE) CloseHandle(Folder);
           // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
           Folder = CreateFileW(FolderPath.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
           OpenFolder = FolderPath;
         }
         // For "C:\dir\a.exe" FolderPath has 6 characters, so the name starts at 7: "a.exe". A
         // name relative to the folder handle must not begin with a backslash.
         const std::wstring Name = Path.substr(FolderPath.size() + 1);
         UNICODE_STRING NtName;
         NtName.Buffer = const_cast<wchar_t*>(Name.c_str());
         // The lengths count bytes, not characters: "a.exe" gives 10. NtName only points into
         // Name, which must live until the call returns.
         NtName.Length = NtName.MaximumLength = static_cast<USHORT>(Name.size() * sizeof(wchar_t));
         OBJECT_ATTRIBUTES Attributes;
         InitializeObjectAttributes(&Attributes, &NtName, OBJ_CASE_INSENSITIVE, Folder, nullptr);
         IO_STATUS_BLOCK Io;
         // Starts as null so that the test after the call closes only a handle that was really
         // opened.
         HANDLE H = nullptr;
         const double T = Timed([&] {
           // FILE_SYNCHRONOUS_IO_NONALERT requires SYNCHRONIZE in the access mask.
           NtCreateFile(&H, GENERIC_READ | SYNCHRONIZE, &Attributes, &Io, nullptr, 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        FILE_OPEN, FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr, 0);
         });
         if (H) CloseHandle(H);
         return T;
       }},
      {L"GetFileSizeEx",
       [](const std::wstring& Path, std::vector<uint8_t>&) {
         HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
         LARGE_INTEGER Size;
         const double T = Timed([&] { GetFileSizeEx(H, &Size); });
         CloseHandle(H);
         return T;
       }},
      {L"GetFileAttributesExW (by path)",
       [](const std::wstring& Path, std::vector<uint8_t>&) {
         WIN32_FILE_ATTRIBUTE_DATA Data;
         return Timed([&] { GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Data); });
       }},
      {L"ReadFile (whole small file, one call)",
       [](const std::wstring& Path, std::vector<uint8_t>& Buffer) {
         HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
         DWORD Got = 0;
         const double T =
             Timed([&] { ReadFile(H, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr); });
         CloseHandle(H);
         return T;
       }},
      {L"ReadFile (the extra call that finds the end)",
       [](const std::wstring& Path, std::vector<uint8_t>& Buffer) {
         HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
         DWORD Got = 0;
         // Untimed: for a file smaller than the buffer this takes all the data, leaving the timed
         // call to return 0 bytes.
         ReadFile(H, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr);
         const double T =
             Timed([&] { ReadFile(H, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr); });
         CloseHandle(H);
         return T;
       }},
      {L"CloseHandle",
       [](const std::wstring& Path, std::vector<uint8_t>&) {
         HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
         return Timed([&] { CloseHandle(H); });
       }},
      {L"CloseHandle (after a read)",
       [](const std::wstring& Path, std::vector<uint8_t>& Buffer) {
         HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
         DWORD Got = 0;
         // Same as the step before but for this read, so the two rows show whether having read a
         // file changes the cost of closing it.
         ReadFile(H, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr);
         return Timed([&] { CloseHandle(H); });
       }},
      {L"MD5 of the data",
       [](const std::wstring& Path, std::vector<uint8_t>& Buffer) {
         HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
         DWORD Got = 0;
         ReadFile(H, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr);
         // Closed before hashing, so the span holds only the MD5 work on the Got bytes in memory.
         CloseHandle(H);
         std::wstring Hex;
         return Timed([&] { MD5OfBuffer(Buffer.data(), Got, Hex); });
       }},
      {L"signature lookup (needs --db)",
       [&Lookup](const std::wstring& Path, std::vector<uint8_t>&) {
         // The row then prints as 0.00 us.
         if (!Lookup.Prepared()) return 0.0;
         std::wstring Hex;
         // Hashes the path's characters instead of the file, giving each path its own digest to
         // look up without any disk reading.
         MD5OfBuffer(Path.data(), Path.size() * sizeof(wchar_t), Hex);
         return Timed([&] {
           // SQLite refuses to bind to a statement that has been stepped and not reset. The Reset
           // after Step ends the query, and its cost is counted too.
           Lookup.Reset();
           Lookup.BindText16(1, Hex);
           Lookup.Step();
           Lookup.Reset();
         });
       }},
      {L"whole file as the scan reads it (open, size, read, close)",
       [](const std::wstring& Path, std::vector<uint8_t>& Buffer) {
         // One span over all four calls, to set against the separate rows above.
         return Timed([&] {
           HANDLE H = Open(Path, FILE_FLAG_SEQUENTIAL_SCAN);
           LARGE_INTEGER Size;
           GetFileSizeEx(H, &Size);
           DWORD Got = 0;
           ReadFile(H, Buffer.data(), static_cast<DWORD>(Size.QuadPart), &Got, nullptr);
           CloseHandle(H);
         });
       }},
  };

  // Allocated once before the steps, so no measured call pays for it.
  std::vector<uint8_t> Buffer(1024 * 1024);
  wprintf(L"%zu files in %ls; listing them took %.2f us per file\n", Files.size(), Folder.c_str(),
          ListSeconds * 1e6 / Files.size());
  for (const TStep& Step : Steps) {
    double Best = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
      double Sum = 0;
      for (const std::wstring& Path : Files) Sum += Step.Time(Path, Buffer);
      // Keeps the fastest round, which drops rounds slowed by a cold cache or other load. Sums of
      // 0.9, 0.7 and 0.8 s keep 0.7, printed as 700 us for 1000 files.
      if (Round == 0 || Sum < Best) Best = Sum;
    }
    wprintf(L"%8.2f us  %ls\n", Best * 1e6 / Files.size(), Step.Name);
  }

  // The whole read of each file (open, size, read, close) shared out among threads:
  // how far opening and closing scale when several threads do it at once.
  for (unsigned Threads : {1u, 2u, 4u, 8u}) {
    double Best = 0;
    for (int Round = 0; Round < Rounds; ++Round) {
      std::atomic<size_t> Next{0};
      const double Begin = Now();
      std::vector<std::thread> Pool;
      for (unsigned t = 0; t < Threads; ++t)
        Pool.emplace_back([&] {
          std::vector<uint8_t> Own(64 * 1024);
          // The atomic increment hands each index to one thread. With 3 files and 2 threads, 0 to
          // 2 are read, and 3 and 4 end the two loops.
          for (size_t i; (i = Next++) < Files.size();) {
            HANDLE H = Open(Files[i], FILE_FLAG_SEQUENTIAL_SCAN);
            LARGE_INTEGER Size;
            GetFileSizeEx(H, &Size);
            DWORD Got = 0;
            ReadFile(H, Own.data(), static_cast<DWORD>(Own.size()), &Got, nullptr);
            CloseHandle(H);
          }
        });
      for (std::thread& T : Pool) T.join();
      // Wall time, with starting and joining the threads included.
      const double Took = Now() - Begin;
      if (Round == 0 || Took < Best) Best = Took;
    }
    wprintf(L"%8.2f us  whole file, %u threads side by side (wall time per file)\n", Best * 1e6 / Files.size(),
            Threads);
  }
  return 0;
}
