/*
 * Copies the scan paths into the iterator before the processor takes it over, and gives the
 * processor the shared set that collects the found threats' ids.
 */
#include "areas/filepathes/FilePathesAlgorithm.h"

#include "areas/AreaTexts.h"
#include "areas/filepathes/FilePathesIterator.h"
#include "areas/filepathes/FilePathesProcessor.h"
#include "scan/ScanSettings.h"

void TFilePathesScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  auto Iterator = std::make_unique<TFilePathesIterator>();
  Iterator->SetupFilesIterator(Input.Settings.Pathes);
  SetProcessor(
      std::make_unique<TFilePathesProcessor>(std::move(Iterator), LangText(txtScanningFiles), Input.FoundSpywares));
}
