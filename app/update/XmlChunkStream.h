#pragma once
// The input of the XML reader: a document handed over in chunks that the reader can
// join safely.
//
// Wine's XmlLite reads its input a chunk at a time (8,188 bytes) and mishandles two
// kinds of chunk ends. While it resolves a reference ("&amp;", "&#10;") it keeps a
// pointer into its text buffer across the read of the next chunk; when that read moves
// the buffer, the reference is written into freed memory and the process crashes or
// its heap is damaged. That happens when the reference, or the one character after it,
// lies beyond the end of the chunk. And a chunk that ends in a byte of a character of
// more than one byte garbles that character and puts another byte of the chunk in its
// place. So this stream ends every chunk after an ASCII character that no reference
// still needs. A document in which no such end comes for kMaxUncutBytes (a run of
// references, or text without any ASCII character, that long) is refused before the
// reader sees it: with that margin below the size of the reader's chunks, a safe end
// is always found.
#include <objidl.h>

#include <string>

// The longest stretch of a document without a place where a chunk may end.
const size_t kMaxUncutBytes = 2048;

// The largest End' in (Pos, End] where a chunk of Document that begins at Pos may end;
// Pos when there is none. The end of the document is always such a place.
size_t SafeChunkEnd(const std::string& Document, size_t Pos, size_t End);
// True when every stretch of Document without such a place is shorter than
// kMaxUncutBytes.
bool CanBeCutIntoChunks(const std::string& Document);

// A stream of Document (copied) for IXmlReader::SetInput, reference count 1.
ISequentialStream* CreateXmlChunkStream(const std::string& Document);
