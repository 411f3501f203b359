/*
 * Connects a scan area's events to a recorder, runs the area, and turns the recorded findings into
 * text a test can compare. The event handlers append to the recorder's lists in order of arrival,
 * and the text methods read those lists afterwards. The handlers hold a reference to the recorder,
 * so it must outlive any run of the algorithm or processor wired to it.
 */
#include "AreaRecorder.h"

#include "items/FileProduct.h"
#include "items/RegKeyProduct.h"
#include "items/RegValueProduct.h"
#include "system/RegistryUtils.h"

namespace vnktest {

namespace {

// An algorithm and a processor carry the same three events.
template <class TEvents>
void WireEvents(TEvents& Source, TAreaRecorder& Recorder) {
  Source.OnFound = [&Recorder](std::unique_ptr<TScanProduct> P, std::shared_ptr<TSpyware> S) {
    // The recorder takes over the product, so a finding can still be examined after the handler
    // has returned.
    Recorder.Found.push_back({std::move(P), std::move(S)});
  };
  Source.OnProgress = [&Recorder](const std::wstring& T, const std::wstring& P, int64_t Pos) {
    Recorder.Progress.push_back({T, P, Pos});
  };
  // With AbortAfterPolls 3, polls 1 and 2 answer false and poll 3 and later ones true. With 0 the
  // first test fails, so Polls is not counted.
  Source.OnAbort = [&Recorder] { return Recorder.AbortAfterPolls > 0 && ++Recorder.Polls >= Recorder.AbortAfterPolls; };
}

}  // namespace

void TAreaRecorder::Wire(TScanAlgorithm& Algorithm) { WireEvents(Algorithm, *this); }

void TAreaRecorder::Wire(TScanProcessor& Processor) { WireEvents(Processor, *this); }

std::vector<std::wstring> TAreaRecorder::Descriptions() const {
  std::vector<std::wstring> D;
  for (const TFound& F : Found) D.push_back(F.Item->GetDescription());
  return D;
}

std::wstring TAreaRecorder::Text(size_t i) const {
  // An index past the last finding throws std::out_of_range.
  const TScanProduct& P = *Found.at(i).Item;
  if (auto* K = dynamic_cast<const TRegKeyProduct*>(&P)) return RootKeyToName(K->RootKey()) + L"\\" + K->Key();
  if (auto* V = dynamic_cast<const TRegValueProduct*>(&P))
    return RootKeyToName(V->RootKey()) + L"\\" + V->Key() + L"|" + V->Value();
  if (auto* F = dynamic_cast<const TFileProduct*>(&P)) return F->FilePath();
  return L"?";
}

std::vector<std::wstring> TAreaRecorder::Texts() const {
  std::vector<std::wstring> T;
  for (size_t i = 0; i < Found.size(); ++i) T.push_back(Text(i));
  return T;
}

void RunArea(TScanAlgorithm& Algorithm, TAreaRecorder& Recorder) {
  TScanSettings Settings;
  TIntSet FoundSpywares(1024);
  RunArea(Algorithm, Recorder, Settings, FoundSpywares);
}

void RunArea(TScanAlgorithm& Algorithm, TAreaRecorder& Recorder, TScanSettings& Settings, TIntSet& FoundSpywares) {
  Recorder.Wire(Algorithm);
  Algorithm.Prepare(TScanAreaInput{Settings, FoundSpywares});
  Algorithm.Processor()->Work();
}

}  // namespace vnktest
