/*
 * Hands the paths from the settings to the iterator before it moves into the processor, which also
 * gets the set of found threats.
 */
#include "detect/FilePathesAlgorithm.h"

#include "detect/FilePathesIterator.h"
#include "detect/FilePathesProcessor.h"
#include "scan/ScanSettings.h"

void TFilePathesScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  auto Iterator = std::make_unique<TFilePathesIterator>();
  Iterator->SetupFilesIterator(Input.Settings.Pathes);
  SetProcessor(std::make_unique<TFilePathesProcessor>(std::move(Iterator), L"Scanning files", Input.FoundSpywares));
}
