#include "AreaRecorder.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "db/Database.h"
#include "items/HostsScanProduct.h"
#include "items/IntSet.h"
#include "scan/ScanSettings.h"

namespace vnktest {

TTestSignatures::TTestSignatures() {
  EXPECT_EQ(DatabaseConnection, nullptr) << "another database is open";
  EXPECT_EQ(sqlite3_open(":memory:", &DatabaseConnection), SQLITE_OK);
  Exec(
      "CREATE TABLE SPYWARE_NAME_CATEGORY (id INTEGER, name TEXT, category TEXT, severity INTEGER);"
      "CREATE TABLE STARTUP_N (value TEXT, file_name TEXT, program_name TEXT);"
      "CREATE TABLE COOKIE (cookie TEXT);"
      "CREATE TABLE HOST (ip TEXT, host TEXT, spyware_id INTEGER);"
      "CREATE TABLE FOLDER (name TEXT, spyware_id INTEGER, deletable INTEGER);");
}

TTestSignatures::~TTestSignatures() {
  sqlite3_close(DatabaseConnection);
  DatabaseConnection = nullptr;
}

void TTestSignatures::Exec(const std::string& Sql) {
  char* Error = nullptr;
  EXPECT_EQ(sqlite3_exec(DatabaseConnection, Sql.c_str(), nullptr, nullptr, &Error), SQLITE_OK)
      << (Error ? Error : "") << " in " << Sql;
  sqlite3_free(Error);
}

void TAreaRecorder::Wire(TScanAlgorithm& Algorithm) {
  Algorithm.OnFound = [this](std::unique_ptr<TScanProduct> P, std::shared_ptr<TSpyware> S) {
    Found.push_back({std::move(P), std::move(S)});
  };
  Algorithm.OnProgress = [this](const std::wstring& T, const std::wstring& P, int64_t Pos) {
    Progress.push_back({T, P, Pos});
  };
  Algorithm.OnAbort = [this] { return AbortAfterPolls > 0 && ++Polls >= AbortAfterPolls; };
}

void TAreaRecorder::Wire(TScanProcessor& Processor) {
  Processor.OnFound = [this](std::unique_ptr<TScanProduct> P, std::shared_ptr<TSpyware> S) {
    Found.push_back({std::move(P), std::move(S)});
  };
  Processor.OnProgress = [this](const std::wstring& T, const std::wstring& P, int64_t Pos) {
    Progress.push_back({T, P, Pos});
  };
  Processor.OnAbort = [this] { return AbortAfterPolls > 0 && ++Polls >= AbortAfterPolls; };
}

std::vector<std::wstring> TAreaRecorder::Descriptions() const {
  std::vector<std::wstring> D;
  for (const TFound& F : Found) D.push_back(F.Product->GetDescription());
  return D;
}

void RunArea(TScanAlgorithm& Algorithm, TAreaRecorder& Recorder) {
  Recorder.Wire(Algorithm);
  TScanSettings Settings;
  TIntSet Found(1024);
  Algorithm.Prepare(TScanAreaInput{Settings, Found});
  Algorithm.Processor()->Work();
}

THostsFileGuard::THostsFileGuard()
    : FMutex(CreateMutexW(nullptr, FALSE, L"Local\\VarnokelTestHostsFile")), FFileName(GetHostsFileName()) {
  WaitForSingleObject(FMutex, INFINITE);
  FAttributes = GetFileAttributesW(FFileName.c_str());
  FExisted = FAttributes != INVALID_FILE_ATTRIBUTES;
  if (FExisted) FBytes = ReadFileBytes(FFileName);
}

THostsFileGuard::~THostsFileGuard() {
  SetFileAttributesW(FFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (FExisted) {
    WriteFileBytes(FFileName, FBytes);
    SetFileAttributesW(FFileName.c_str(), FAttributes);
  } else {
    DeleteFileW(FFileName.c_str());
  }
  ReleaseMutex(FMutex);
  CloseHandle(FMutex);
}

}  // namespace vnktest
