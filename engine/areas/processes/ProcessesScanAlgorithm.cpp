/*
 * Runs process modules through the file processor. The limit 0x7FFFFFFF exceeds 1,048,576, so it
 * counts as bytes: 2,147,483,647.
 */
#include "areas/processes/ProcessesScanAlgorithm.h"

#include "areas/AreaTexts.h"
#include "areas/processes/ProcessesScanIterator.h"
#include "areas/files/FilesScanProcessor.h"

void TProcessesScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  // A module is never passed over for its size.
  SetProcessor(std::make_unique<TFilesScanProcessor>(std::make_unique<TProcessesScanIterator>(),
                                                     LangText(txtScanningProcesses), Input.FoundSpywares, 0x7FFFFFFF));
}
