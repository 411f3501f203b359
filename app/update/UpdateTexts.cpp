/*
 * Pairs a constant name with the progress text whose %d takes the percentage.
 */
#include "UpdateTexts.h"

const TLangConstant txtDownloadingDatabases(L"Downloading_databases", L"Downloading databases: %d %% completed...");
