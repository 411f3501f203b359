#pragma once
// vnkbench filecost: the cost of each step of reading one small file (see FileCost.cpp).
#include <string>

// Times the steps over the files directly in Folder, Rounds times (best kept); the
// signature lookup is timed when DatabaseConnection is open. Returns the exit code.
int FileCost(const std::wstring& Folder, int Rounds);
