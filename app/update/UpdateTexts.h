#pragma once
// The texts of the database update pages by constant name.
#include "base/LangTable.h"

extern const TLangConstant txtDownloadingDatabases;  // "Downloading databases: %d %% completed..."
