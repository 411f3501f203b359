/*
 * Lays the report out in named shared memory as a header followed directly by the slots. The
 * window calls Create and the pass calls Open; from then on both work on the same bytes, so a Set
 * on one side shows in the other's Slot and Filled. Count is read from the shared header on each
 * call, and is 0 without a view.
 */
#include "PassReport.h"

#include "base/Logger.h"

namespace {

const wchar_t kReportName[] = L"Local\\VarnokelPassReport";
const uint32_t kMagic = 0x4F4B4E56;  // "VNKO"
// Far beyond any list; the pass never writes outside the slots the window asked for.
const uint32_t kMaxSlots = 4u << 20;

struct THeader {
  uint32_t Magic;
  uint32_t Count;
};

}  // namespace

TPassReport::~TPassReport() { Close(); }

void TPassReport::Close() {
  if (FView) UnmapViewOfFile(FView);
  FView = nullptr;
  FMapping.Close();
}

bool TPassReport::Create(uint32_t Count, DWORD& Error) {
  Close();
  if (Count > kMaxSlots) {
    Error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  // Three slots of 12 bytes after the 8-byte header make 44 bytes; at kMaxSlots the size still
  // fits the DWORD passed below.
  const ULONGLONG Size = sizeof(THeader) + static_cast<ULONGLONG>(Count) * sizeof(TPassSlot);
  FMapping.Attach(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(Size),
                                     kReportName));
  if (!FMapping) {
    Error = GetLastError();
    FMapping.Attach(nullptr);
    Log(L"Pass report: cannot be made: " + FormatErrorCode(Error));
    return false;
  }
  FView = MapViewOfFile(FMapping, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(Size));
  if (!FView) {
    Error = GetLastError();
    Log(L"Pass report: cannot be seen: " + FormatErrorCode(Error));
    Close();
    return false;
  }
  // A report of an earlier list of the same size may still be there: start afresh.
  ZeroMemory(FView, static_cast<SIZE_T>(Size));
  auto* Header = static_cast<THeader*>(FView);
  Header->Count = Count;
  Header->Magic = kMagic;
  return true;
}

bool TPassReport::Open() {
  Close();
  FMapping.Attach(OpenFileMappingW(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, kReportName));
  if (!FMapping) {
    FMapping.Attach(nullptr);
    return false;
  }
  // Size 0 maps the whole section, as the count is not known until the header is read.
  FView = MapViewOfFile(FMapping, FILE_MAP_WRITE, 0, 0, 0);
  MEMORY_BASIC_INFORMATION Info{};
  // The region must hold the header before Magic and Count are read. Its size is in whole pages,
  // so a 44-byte report shows 4096: this bounds Count by the mapped memory, not by the exact size.
  if (!FView || !VirtualQuery(FView, &Info, sizeof(Info)) || Info.RegionSize < sizeof(THeader) ||
      static_cast<THeader*>(FView)->Magic != kMagic ||
      Info.RegionSize < sizeof(THeader) + static_cast<ULONGLONG>(static_cast<THeader*>(FView)->Count) * sizeof(TPassSlot)) {
    Close();
    return false;
  }
  return true;
}

uint32_t TPassReport::Count() const { return FView ? static_cast<const THeader*>(FView)->Count : 0; }

TPassSlot TPassReport::Slot(uint32_t Index) const {
  // Also covers a closed report, whose count is 0; the empty slot returned reads as not reached.
  if (Index >= Count()) return TPassSlot();
  return reinterpret_cast<const TPassSlot*>(static_cast<const THeader*>(FView) + 1)[Index];
}

uint32_t TPassReport::Filled() const {
  uint32_t Filled = 0;
  for (uint32_t I = 0; I < Count(); ++I)
    if (Slot(I).State != 0) ++Filled;
  return Filled;
}

void TPassReport::Set(uint32_t Index, const TPassSlot& Slot) {
  // A position past the end is dropped, so a list longer than the report cannot write beyond it.
  if (Index < Count()) reinterpret_cast<TPassSlot*>(static_cast<THeader*>(FView) + 1)[Index] = Slot;
}

// The enums travel as plain numbers, and WhyText casts Reason back, so both processes must number
// them alike.
TPassSlot SlotOf(const TSolveOutcome& Outcome) {
  return {static_cast<uint32_t>(Outcome.State), static_cast<uint32_t>(Outcome.Reason), Outcome.Error};
}

TPassSlot SlotOf(const TRestoreOutcome& Outcome) {
  return {static_cast<uint32_t>(Outcome.State), static_cast<uint32_t>(Outcome.Reason), Outcome.Error};
}
