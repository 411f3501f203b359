#include "XmlChunkStream.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

bool IsAscii(char C) { return static_cast<unsigned char>(C) < 0x80; }

// A character a reference may go on with: its name or number (and the reader goes on
// reading a name over any character beyond ASCII).
bool IsReferenceChar(char C) {
  return !IsAscii(C) || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
         strchr("#_-.:", C) != nullptr;
}

// The index of the first character after the reference that begins at Amp: after its
// ';', or where its name ends when it has none.
size_t ReferenceEnd(const std::string& D, size_t Amp) {
  size_t I = Amp + 1;
  while (I < D.size() && IsReferenceChar(D[I])) ++I;
  if (I < D.size() && D[I] == ';') ++I;
  return I;
}

class TXmlChunkStream final : public ISequentialStream {
public:
  explicit TXmlChunkStream(const std::string& Document) : FDocument(Document) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
    if (!Object) return E_POINTER;
    if (Iid == __uuidof(IUnknown) || Iid == __uuidof(ISequentialStream)) {
      *Object = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&FRefs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG Refs = InterlockedDecrement(&FRefs);
    if (!Refs) delete this;
    return Refs;
  }

  HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Size, ULONG* Read) override {
    if (!Buffer) return STG_E_INVALIDPOINTER;
    const size_t End = std::min(FDocument.size(), FPos + Size);
    size_t Cut = SafeChunkEnd(FDocument, FPos, End);
    // A reader that asks for less than any safe chunk gets what it asked for.
    if (Cut == FPos) Cut = End;
    memcpy(Buffer, FDocument.data() + FPos, Cut - FPos);
    if (Read) *Read = static_cast<ULONG>(Cut - FPos);
    FPos = Cut;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

private:
  ~TXmlChunkStream() = default;

  std::string FDocument;
  size_t FPos = 0;
  LONG FRefs = 1;
};

}  // namespace

size_t SafeChunkEnd(const std::string& Document, size_t Pos, size_t End) {
  if (End >= Document.size()) return Document.size();
  size_t Cut = End;
  while (Cut > Pos) {
    if (!IsAscii(Document[Cut - 1])) {
      --Cut;
      continue;
    }
    const size_t Amp = Document.rfind('&', Cut - 1);
    // Only a reference of this chunk counts: the chunks before it ended safely.
    if (Amp == std::string::npos || Amp < Pos || ReferenceEnd(Document, Amp) < Cut) return Cut;
    Cut = Amp;
  }
  return Pos;
}

bool CanBeCutIntoChunks(const std::string& Document) {
  for (size_t Pos = 0; Pos < Document.size();) {
    const size_t Cut = SafeChunkEnd(Document, Pos, Pos + kMaxUncutBytes);
    if (Cut == Pos) return false;
    Pos = Cut;
  }
  return true;
}

ISequentialStream* CreateXmlChunkStream(const std::string& Document) { return new TXmlChunkStream(Document); }
