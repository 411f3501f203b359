/*
 * Tries the lines against the ANSI code page without keeping the converted bytes, then lets
 * TTextLines write the file in the encoding chosen.
 */
#include "Report.h"

#include <windows.h>

#include "base/Logger.h"
#include "base/TextLines.h"

namespace {

bool AnsiHoldsAll(const std::vector<std::wstring>& Lines) {
  for (const std::wstring& Line : Lines) {
    // WideCharToMultiByte fails for a length of zero, so an empty line would force UTF-8.
    if (Line.empty()) continue;
    BOOL UsedDefault = FALSE;
    if (!WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Line.data(), static_cast<int>(Line.size()), nullptr, 0,
                             nullptr, &UsedDefault) ||
        UsedDefault)
      return false;
  }
  return true;
}

}  // namespace

bool SaveReport(const std::wstring& FileName, const std::vector<std::wstring>& Lines) {
  TTextLines Text;
  Text.Lines = Lines;
  Text.Encoding = AnsiHoldsAll(Lines) ? TTextEncoding::ANSI : TTextEncoding::UTF8;
  if (Text.SaveToFile(FileName)) return true;
  Log(L"Cannot save the report " + FileName + L": " + FormatErrorCode(Text.LastError));
  return false;
}
