#pragma once
// What the scanner and the scheduler service say to each other over their named pipe.
// A frame is a 4-byte little-endian data size, a 1-byte command and the data; a frame
// is at most 10240 bytes, its 5 header bytes included, and each frame is written as
// one message. Both sides read at most 10240 bytes at a time.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "base/DataFolderNames.h"

extern const wchar_t kSchedulePipeName[];        // \\.\PIPE\VNKSchedule
extern const wchar_t kScheduleStartEventName[];  // Global\VNKScheduleCommEvent
// The files in the data folder that make the service start an update or a scan at its
// next tick (it deletes them first): kUpdateNowFileName and kScanNowFileName.

constexpr DWORD kPipeBufferSize = 10240;  // the largest frame, and the size of every read
constexpr DWORD kPipeFrameHeaderSize = 5;
constexpr DWORD kPipeMaxDataSize = kPipeBufferSize - kPipeFrameHeaderSize;  // 10235

// Scanner to service: the schedules in options.ini changed; no data.
constexpr BYTE SCHEDULE_UPDATED = 122;  // 'z'

// The frame of Command with DataSize bytes of Data. False, and Frame left empty, when
// DataSize is above kPipeMaxDataSize.
bool BuildPipeFrame(BYTE Command, const void* Data, DWORD DataSize, std::vector<BYTE>& Frame);

using TPipeFrameHandler = std::function<void(BYTE Command, const BYTE* Data, DWORD DataSize)>;

// Walks the bytes of one read as consecutive frames and hands each whole frame to
// OnFrame. The walk ends when fewer than 5 bytes are left or at a frame whose data
// would reach past the end; such a cut frame is not handed on.
void WalkPipeFrames(const void* Data, size_t DataSize, const TPipeFrameHandler& OnFrame);
