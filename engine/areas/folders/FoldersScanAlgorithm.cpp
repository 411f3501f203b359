/*
 * Sets up the folder area by giving its processor a new iterator.
 */
#include "areas/folders/FoldersScanAlgorithm.h"

#include "areas/folders/FoldersScanProcessor.h"

void TFoldersScanAlgorithm::Prepare(const TScanAreaInput&) {
  SetProcessor(std::make_unique<TFoldersScanProcessor>(std::make_unique<TFoldersScanIterator>()));
}
