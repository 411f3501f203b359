/*
 * Runs the value iterator from First until IsDone, reports each product under the threat id of the
 * same row, and after every row, found or not, updates progress and asks whether to abort.
 */
#include "areas/regvalues/RegValueScanProcessor.h"

#include "areas/AreaTexts.h"
#include "areas/regvalues/RegValueScanIterator.h"

TRegValueScanProcessor::TRegValueScanProcessor(std::unique_ptr<TRegValueScanIterator> Iterator)
    : TScanProcessor(std::move(Iterator)) {}

void TRegValueScanProcessor::Work() {
  auto& It = static_cast<TRegValueScanIterator&>(*FIterator);
  for (It.First(); !It.IsDone(); It.Next()) {
    if (std::unique_ptr<TScanProduct> Item = It.ConstructCurrentItem())
      OnFound(std::move(Item), FSpywares.NewSpyware(It.LastSpywareId()));
    OnProgress(LangText(txtScanningRegistryValues), L"", It.ProgressPosition());
    if (OnAbort()) break;
  }
}
