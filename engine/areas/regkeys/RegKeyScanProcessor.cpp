#include "areas/regkeys/RegKeyScanProcessor.h"

#include <windows.h>

#include <vector>

#include "base/FileExists.h"
#include "db/ESQLite3.h"
#include "areas/AreaTexts.h"
#include "areas/regkeys/RegKeyScanIterator.h"
#include "areas/SignatureRowChecks.h"
#include "items/FileProduct.h"
#include "areas/FileDetector.h"
#include "win/RegKey.h"

TRegKeyScanProcessor::TRegKeyScanProcessor(std::unique_ptr<TRegKeyScanIterator> Iterator)
    : TScanProcessor(std::move(Iterator)) {}

// The detector goes before the iterator.
TRegKeyScanProcessor::~TRegKeyScanProcessor() { FDetector.reset(); }

void TRegKeyScanProcessor::Work() {
  FDetector = std::make_unique<TFileDetector>(0x7FFFFFFF);
  auto& It = static_cast<TRegKeyScanIterator&>(*FIterator);
  for (It.First(); !It.IsDone(); It.Next()) {
    if (std::unique_ptr<TScanProduct> Item = It.ConstructCurrentItem()) {
      const std::wstring Key = It.ProductKey();
      OnFound(std::move(Item), FSpywares.NewSpyware(It.LastSpywareId()));
      std::wstring Server;
      if (IsSpywareServer(Key, Server)) OnFound(std::make_unique<TFileProduct>(Server), FDetector->Spyware());
    }
    OnProgress(LangText(txtScanningRegistryKeys), L"", It.ProgressPosition());
    if (OnAbort()) break;
  }
}

bool TRegKeyScanProcessor::IsSpywareServer(const std::wstring& Key, std::wstring& Path) {
  try {
    // Class registrations are read where the system reads them, whatever root the key
    // was found under.
    NWindows::CKey Server;
    if (Server.Open(HKEY_CLASSES_ROOT, Key + L"\\InprocServer32", KEY_READ) != ERROR_SUCCESS) return false;
    DWORD Type = 0;
    std::vector<BYTE> Data;
    if (Server.QueryValue(L"", Type, Data) != ERROR_SUCCESS) return false;
    if (Type != REG_SZ && Type != REG_EXPAND_SZ && Type != REG_BINARY) return false;
    Path.assign(reinterpret_cast<const wchar_t*>(Data.data()), Data.size() / sizeof(wchar_t));
    Path = Path.c_str();  // up to the first NUL
    // Only a local file by its full path: a relative name would be looked for in our
    // own current folder, a network name would reach out to another computer.
    if (!IsAbsoluteLocalPath(Path) || FBackupStore.Contains(Path)) return false;
    return FileExists(Path) && FDetector->IsSpyware(Path);
  } catch (const ESQLite3&) {
    // A scan that cannot look files up must not pass for a clean one.
    throw;
  } catch (...) {
    // The key stays reported; a class registration that cannot be read adds nothing.
    return false;
  }
}
