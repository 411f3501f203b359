#include "areas/FilePathesAlgorithm.h"

#include "areas/AreaTexts.h"
#include "areas/FilePathesIterator.h"
#include "areas/FilePathesProcessor.h"
#include "scan/ScanSettings.h"

void TFilePathesScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  auto Iterator = std::make_unique<TFilePathesIterator>();
  Iterator->SetupFilesIterator(Input.Settings.Pathes);
  SetProcessor(
      std::make_unique<TFilePathesProcessor>(std::move(Iterator), LangText(txtScanningFiles), Input.FoundSpywares));
}
