/*
 * Defines two constant texts, each from a name and its English wording; the question's adjacent
 * literals join into one string.
 */
#include "system/SystemTexts.h"

const TLangConstant txtWarning(L"Warning", L"Warning");
const TLangConstant txtNeedToRestart(L"Need_to_restart", 
                                     L"Varnokel needs to restart your computer to complete cleaning process. "
                                     L"Please save all unsaved documents. Are you ready for computer restart?");
