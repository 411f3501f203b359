#pragma once
// Whether the scanner window is shown for the first time, when it writes the settings a
// new installation starts with. Those go over whatever the file holds, so a file that
// is there but cannot be read just now (another program holds it, a swap of an older
// version is under way) is waited for a moment; one that stays unreadable is no first
// run, only an unknown one: nothing is written over it.
class TOptions;

enum class TFirstRun { Yes, No, Unknown };

TFirstRun ReadFirstRun(const TOptions& Options);
