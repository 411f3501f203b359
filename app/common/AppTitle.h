#pragma once
// The program's name as its windows show it in their captions and boxes.
inline constexpr wchar_t kApplicationTitle[] = L"Varnokel";
