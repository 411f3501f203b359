#include "areas/FoldersScanAlgorithm.h"

#include "areas/FoldersScanProcessor.h"

void TFoldersScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TFoldersScanProcessor>(std::make_unique<TFoldersScanIterator>()));
}
