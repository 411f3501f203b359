#pragma once
// The texts the system helpers show: the restart question.
#include "base/LangTable.h"

extern const TLangConstant txtWarning;
extern const TLangConstant txtNeedToRestart;
