#include "areas/filepathes/FilePathesProcessor.h"

#include <windows.h>

#include "areas/filepathes/FilePathesIterator.h"
#include "base/FileExists.h"
#include "items/FileProduct.h"
#include "items/IntSet.h"

TFilePathesProcessor::TFilePathesProcessor(std::unique_ptr<TFilePathesIterator> Iterator,
                                           const std::wstring& ProgressString, TIntSet& FoundSpywares)
    : TScanProcessor(std::move(Iterator)), FFoundSpywares(FoundSpywares), FProgressString(ProgressString) {}

TFilePathesIterator& TFilePathesProcessor::Iterator() { return static_cast<TFilePathesIterator&>(*FIterator); }

void TFilePathesProcessor::Work() {
  TFilePathesIterator& It = Iterator();
  for (It.First(); !It.IsDone(); It.Next()) {
    if (std::unique_ptr<TScanProduct> Item = It.ConstructCurrentItem()) {
      const std::wstring Path = static_cast<TFileProduct&>(*Item).FilePath();
      OnProgress(FProgressString + L": ", Path, It.ProgressPosition());
      // What earlier solves put into the backup store is never reported again.
      if (FileExists(Path) && !FBackupStore.Contains(Path)) {
        FFoundSpywares.Add(It.LastSpywareId());
        OnFound(std::move(Item), FSpywares.NewSpyware(It.LastSpywareId()));
      }
    }
    // A large view need not be read to its end once the scan is stopped.
    if (OnAbort()) break;
  }
}
