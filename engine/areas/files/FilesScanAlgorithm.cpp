#include "areas/files/FilesScanAlgorithm.h"

#include "areas/AreaTexts.h"
#include "areas/files/FilesIterator.h"
#include "areas/files/FilesScanProcessor.h"
#include "scan/ScanSettings.h"

void TFilesScanAlgorithm::Prepare(const TScanAreaInput& Input) {
  auto Iterator = std::make_unique<TFilesScanIterator>(Input.Settings.Recursive);
  // The walk and its counter work on the settings' own list, which outlives the area.
  Iterator->SetupFilesIterator(Input.Settings.Pathes, Input.Settings.ExcludePathes);
  SetProcessor(std::make_unique<TFilesScanProcessor>(std::move(Iterator), LangText(txtScanningFiles),
                                                     Input.FoundSpywares, Input.Settings.MaxFileSize));
}
