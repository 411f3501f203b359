#pragma once
// Blanks and control characters (everything up to the space) off both ends of a text,
// as the system and hand-edited files leave them around paths and numbers.
#include <string>

std::wstring TrimControls(const std::wstring& Text);
