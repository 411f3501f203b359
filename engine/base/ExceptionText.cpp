/*
 * Rethrows the current exception to sort it by type; with none in flight, the bare throw ends the
 * program.
 */
#include "base/ExceptionText.h"

#include <exception>

#include "base/CodePage.h"

std::wstring CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& E) {
    std::wstring Text = FromUtf8(E.what());
    return Text.empty() ? L"unknown error" : Text;
  } catch (...) {
    return L"unknown error";
  }
}
