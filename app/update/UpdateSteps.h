#pragma once
// What the scanner does with the web update's events, apart from showing pages: the
// progress line, and the hand-over of the downloaded archive to the next database
// open with what the settings record of it.
#include <cstdint>
#include <string>

class TOptions;

// Downloaded of Total as a whole percentage, 0 when Total is not above 0.
int UpdateProgressPercent(int64_t Downloaded, int64_t Total);
// The progress line for Percent, in the current language.
std::wstring UpdateProgressText(int Percent);

// The end of a successful run that brought new files: a downloaded dbaseup.db that
// opens and checks out as the next start will check it (CheckUpdateArchive) becomes
// dbaseup_run.db, which the next database open applies; only then do the settings say
// that an update arrived: KnownSpywares its count, LastUpdate now. The rename waits out
// a reader that holds dbaseup_run.db for a moment (SwapInFile); a start applying the
// archive waiting has claimed it under a name of its own, so this one waits for the
// next start. True when there was no dbaseup.db or it was handed over; false with
// Error when it is no such archive (it is then deleted, so it is never applied) or
// cannot be renamed, and nothing is recorded.
bool TakeOverUpdate(TOptions& Options, std::wstring& Error);
