#pragma once
// What the scanner does with the web update's events, apart from showing pages: the
// progress line, the date written when a file arrived, and the hand-over of the
// downloaded archive to the next database open.
#include <cstdint>
#include <string>

class TOptions;

// Downloaded of Total as a whole percentage, 0 when Total is not above 0.
int UpdateProgressPercent(int64_t Downloaded, int64_t Total);
// The progress line for Percent, in the current language.
std::wstring UpdateProgressText(int Percent);

// A file of the update arrived: LastUpdate := now.
void RecordDownloadedUpdate(TOptions& Options);

// The end of a successful run: a downloaded dbaseup.db that is a readable ZIP archive
// with a number as its comment becomes dbaseup_run.db, which the next database open
// applies. True when there is no dbaseup.db or it was handed over; false with Error
// when it is no such archive (it is then deleted, so it is never applied) or cannot be
// renamed. Count: the archive's number once it was handed over (the count of known
// threats the Welcome page shows), else -1.
bool AcceptDownloadedArchive(int& Count, std::wstring& Error);
