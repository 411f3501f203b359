#pragma once
// The text of the exception being handled, for a log line or a failure's reason. Call
// it only inside a catch block.
#include <string>

std::wstring CurrentExceptionText();
