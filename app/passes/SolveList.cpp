/*
 * Turns scan items and backup codes into the bytes of the two pending lists and back.
 * WriteItemImage walks the published properties of the item's class and picks a value form by type
 * and size; ReadItemImage finds the class by name, creates an item and sets its properties through
 * the same table. TImageReader does the reading for both lists and moves the caller's position, so
 * images written back to back are read by calling ReadItemImage again with the same Pos. A bad
 * image raises ESolveListError, while a bad restore list makes DecodeRestoreList return False.
 */
#include "SolveList.h"

#include "base/CodePage.h"
#include "items/ScanProductsList.h"

namespace {

// Value forms of the component stream.
enum : uint8_t {
  vaInt8 = 0x02,
  vaInt16 = 0x03,
  vaInt32 = 0x04,
  vaString = 0x06,
  vaFalse = 0x08,
  vaTrue = 0x09,
  vaLString = 0x0C,
  vaWString = 0x12,
  vaUTF8String = 0x14,
};

const char kSignature[] = "TPF0";

// Low byte first: 300 in two bytes gives 2C 01.
void PutLE(std::string& Out, uint32_t Value, int Bytes) {
  for (int I = 0; I < Bytes; ++I) Out += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

// A name: one length byte and at most 255 bytes of UTF-8.
void PutShortName(std::string& Out, const std::wstring& Name) {
  std::string U = ToUtf8(Name);
  if (U.size() > 255) throw ESolveListError("name longer than 255 bytes");
  Out += static_cast<char>(U.size());
  Out += U;
}

// Takes the shortest form that holds the value: -2 becomes vaInt8 and FE, while 200 is past 127
// and becomes vaInt16 and C8 00.
void PutInteger(std::string& Out, int32_t Value) {
  if (Value >= -128 && Value <= 127) {
    Out += static_cast<char>(vaInt8);
    PutLE(Out, static_cast<uint32_t>(Value), 1);
  } else if (Value >= -32768 && Value <= 32767) {
    Out += static_cast<char>(vaInt16);
    PutLE(Out, static_cast<uint32_t>(Value), 2);
  } else {
    Out += static_cast<char>(vaInt32);
    PutLE(Out, static_cast<uint32_t>(Value), 4);
  }
}

// The form follows from the UTF-8 size. Two Cyrillic letters make 4 bytes for 2 units, so they go
// out as UTF-16; "café" makes 5 bytes for 4 units, less than 8, and goes out as UTF-8. Pure ASCII
// reaches the last two forms, which the reader decodes with the ANSI code page, so text with a
// high byte must not get there.
void PutString(std::string& Out, const std::wstring& Text) {
  const std::string U = ToUtf8(Text);
  const size_t Units = Text.size();
  bool HighByte = false;
  for (unsigned char C : U) HighByte |= C >= 0x80;
  if (U.size() >= 2 * Units) {
    Out += static_cast<char>(vaWString);
    PutLE(Out, static_cast<uint32_t>(Units), 4);
    for (wchar_t C : Text) PutLE(Out, static_cast<uint16_t>(C), 2);
  } else if (HighByte) {
    Out += static_cast<char>(vaUTF8String);
    PutLE(Out, static_cast<uint32_t>(U.size()), 4);
    Out += U;
  } else if (U.size() >= 256) {
    Out += static_cast<char>(vaLString);
    PutLE(Out, static_cast<uint32_t>(U.size()), 4);
    Out += U;
  } else {
    Out += static_cast<char>(vaString);
    Out += static_cast<char>(U.size());
    Out += U;
  }
}

class TImageReader {
public:
  TImageReader(const std::string& Data, size_t& Pos) : FData(Data), FPos(Pos) {}

  const char* Take(size_t Count) {
    // Compared with what is left rather than as FPos + Count, which could wrap for a large count;
    // this needs FPos to be at most the size.
    if (Count > FData.size() - FPos) throw ESolveListError("item image cut off");
    const char* P = FData.data() + FPos;
    FPos += Count;
    return P;
  }
  uint8_t Byte() { return static_cast<uint8_t>(*Take(1)); }
  uint32_t LE(int Bytes) {
    const unsigned char* P = reinterpret_cast<const unsigned char*>(Take(Bytes));
    uint32_t V = 0;
    for (int I = 0; I < Bytes; ++I) V |= static_cast<uint32_t>(P[I]) << (8 * I);
    return V;
  }
  std::wstring ShortName() {
    const uint8_t Len = Byte();
    return FromUtf8(std::string(Take(Len), Len));
  }
  // A whole value of the string forms; False (nothing read) for another form.
  bool String(uint8_t Form, std::wstring& Text) {
    switch (Form) {
      case vaString: {
        const uint8_t Len = Byte();
        Text = FromCodePage(std::string(Take(Len), Len), CP_ACP);
        return true;
      }
      case vaLString: {
        const uint32_t Len = LE(4);
        Text = FromCodePage(std::string(Take(Len), Len), CP_ACP);
        return true;
      }
      case vaUTF8String: {
        const uint32_t Len = LE(4);
        Text = FromUtf8(std::string(Take(Len), Len));
        return true;
      }
      case vaWString: {
        const uint32_t Units = LE(4);
        // Halving the rest avoids an overflow in Units * 2, and a false count is refused before
        // any text is built.
        if (Units > (FData.size() - FPos) / 2) throw ESolveListError("item image cut off");
        Text.clear();
        for (uint32_t I = 0; I < Units; ++I) Text += static_cast<wchar_t>(LE(2));
        return true;
      }
      default:
        return false;
    }
  }
  // The narrow casts bring the sign back: FE in vaInt8 reads as -2, not 254.
  bool Integer(uint8_t Form, int32_t& Value) {
    switch (Form) {
      case vaInt8: Value = static_cast<int8_t>(LE(1)); return true;
      case vaInt16: Value = static_cast<int16_t>(LE(2)); return true;
      case vaInt32: Value = static_cast<int32_t>(LE(4)); return true;
      default: return false;
    }
  }

private:
  const std::string& FData;
  size_t& FPos;
};

std::string Narrow(const std::wstring& Text) { return ToUtf8(Text); }

}  // namespace

// The image is built apart and appended at the end, so a name that is too long raises before Out
// has changed.
void WriteItemImage(std::string& Out, const TScanProduct& Item) {
  const TScanProductClass& Class = Item.ProductClass();
  std::string Image(kSignature, 4);
  PutShortName(Image, Class.Name);
  Image += '\0';  // no component name
  for (const TPublishedProperty& P : Class.Properties) {
    if (P.Type == TPropertyType::String) {
      const std::wstring Value = P.GetString(Item);
      // An absent property keeps the value CreateStreamed gave it when the image is read.
      if (Value.empty()) continue;
      PutShortName(Image, P.Name);
      PutString(Image, Value);
    } else if (P.Type == TPropertyType::Boolean) {
      PutShortName(Image, P.Name);
      Image += static_cast<char>(P.GetOrdinal(Item) ? vaTrue : vaFalse);
    } else {
      PutShortName(Image, P.Name);
      PutInteger(Image, P.GetOrdinal(Item));
    }
  }
  Image += '\0';  // end of properties
  Image += '\0';  // end of owned components
  Out += Image;
}

std::unique_ptr<TScanProduct> ReadItemImage(const std::string& Data, size_t& Pos) {
  TImageReader R(Data, Pos);
  if (std::string(R.Take(4), 4) != kSignature) throw ESolveListError("no item image signature");
  const std::wstring ClassName = R.ShortName();
  const TScanProductClass* Class = FindScanProductClass(ClassName);
  if (!Class) throw ESolveListError("item class not registered: " + Narrow(ClassName));
  R.ShortName();  // the component name, empty for items
  std::unique_ptr<TScanProduct> Item = Class->CreateStreamed();
  for (;;) {
    const std::wstring PropName = R.ShortName();
    if (PropName.empty()) break;
    const TPublishedProperty* P = Class->FindProperty(PropName);
    if (!P) throw ESolveListError("no property " + Narrow(PropName) + " in " + Narrow(ClassName));
    const uint8_t Form = R.Byte();
    std::wstring Text;
    int32_t Value = 0;
    // The property's type is tested before the value is read, so a form that does not suit it ends
    // in the throw below.
    if (P->Type == TPropertyType::String && R.String(Form, Text))
      P->SetString(*Item, Text);
    else if (P->Type == TPropertyType::Boolean && (Form == vaFalse || Form == vaTrue))
      P->SetOrdinal(*Item, Form == vaTrue ? 1 : 0);
    else if (P->Type != TPropertyType::String && P->Type != TPropertyType::Boolean && R.Integer(Form, Value))
      P->SetOrdinal(*Item, Value);
    else
      throw ESolveListError("value form does not fit property " + Narrow(PropName));
  }
  if (R.Byte() != 0) throw ESolveListError("item image owns components");
  return Item;
}

std::string EncodeRestoreList(const std::vector<int32_t>& Codes, TRestoreAction Action) {
  std::string Out;
  // The action is lost for an empty list: DecodeRestoreList gives Restore for no bytes.
  if (Codes.empty()) return Out;
  // Deleting entry code 7 gives FD FF FF FF 07 00 00 00.
  PutLE(Out, static_cast<uint32_t>(Action == TRestoreAction::Delete ? kDeleteListCodes : kRestoreListCodes), 4);
  for (int32_t Code : Codes) PutLE(Out, static_cast<uint32_t>(Code), 4);
  return Out;
}

bool DecodeRestoreList(const std::string& Data, TRestoreAction& Action, std::vector<int32_t>& Codes) {
  Codes.clear();
  Action = TRestoreAction::Restore;
  if (Data.empty()) return true;
  // With whole words assured, the LE(4) calls below cannot run off the end and raise.
  if (Data.size() % 4) return false;
  size_t Pos = 0;
  TImageReader R(Data, Pos);
  // A list of positions from an older version names other entries than it meant once
  // entries went: only a list of codes is carried out.
  const int32_t Mark = static_cast<int32_t>(R.LE(4));
  if (Mark != kRestoreListCodes && Mark != kDeleteListCodes) return false;
  while (Pos < Data.size()) {
    const int32_t Code = static_cast<int32_t>(R.LE(4));
    // One negative code voids the list, and the codes read so far are dropped so that a caller
    // cannot act on part of it.
    if (Code < 0) {
      Codes.clear();
      return false;
    }
    Codes.push_back(Code);
  }
  Action = Mark == kDeleteListCodes ? TRestoreAction::Delete : TRestoreAction::Restore;
  return true;
}
