#pragma once
// The states of the scan control and what a press of the scan link does in each.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class TScanManager;

enum class TScanState {
  Idle,      // no scan yet, or its results are shown
  Scanning,  // a manager exists and reports itself active
  Stopping,  // a manager exists that is neither active nor completed
};

TScanState ScanStateOf(const TScanManager* Manager);
TScanState ScanStateOf(bool ManagerExists, bool Active, bool Completed);

enum class TScanLinkAction { StartScan, StopScan, ShowAbortingMessage, BackToResults };

// What the scan link does: while it reads "Back to results" it returns to the Scan
// page; else it stops a running scan, starts one when idle, and asks for patience
// while a stopped scan is still finishing.
TScanLinkAction ScanLinkAction(bool CaptionIsBackToResults, TScanState State);

// The percentage the progress bar and the window's caption show for a scan's progress
// position: the file walk's position can pass 100 (files that appeared while it ran,
// or more files than its estimate before the count is done), which no bar can show.
int ShownPercent(int64_t Position);

// Why no scan can look for threats now: the signature database is missing, or cannot
// be read (damaged, or made for another key), as a text naming it with its path; empty
// when it is open. A database the start-up could not open is tried once more first,
// so one put in place since then is taken.
std::wstring DatabaseProblem();

// An elapsed time as "hh:mm:ss"; the hours wrap at 24, as a clock shows them.
std::wstring ElapsedTimeText(double Days);

// A scan that was stopped or left behind when the window closed goes on finishing
// its current item on its own thread. Shutdown waits for such scans (up to
// Milliseconds in all) before it frees the results list and closes the database they
// may still use.
void KeepUntilShutdown(std::shared_ptr<TScanManager> Manager);
void WaitForStoppedScans(DWORD Milliseconds);
