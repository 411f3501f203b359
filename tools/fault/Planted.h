#pragma once
// What a fault run puts on the computer and checks afterwards: traces of every kind a
// solve removes, each with the item a scan reports for it, and the user's own things
// beside them (bystanders: no item names them, and nothing may touch them). Every run
// plants the same things the same way, so a check compares with exactly what was
// planted: file bytes by size and MD5, registry values by type and bytes, hosts lines
// by their text.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "items/ScanProduct.h"

class TPlanted {
public:
  virtual ~TPlanted() = default;

  // What a report calls it: "file C:\VnkFault\Files\App\f03.dll".
  const std::wstring& Name() const { return FName; }
  // Makes it exactly as planted; what stands in its place is replaced.
  virtual void Plant() const = 0;
  // "" when it is exactly as planted; otherwise what differs.
  virtual std::wstring Check() const = 0;
  // What must hold right after a solve: the user's own things are untouched by it, and
  // an item's removal leaves what of the user's it shares a place with; "" when it holds.
  virtual std::wstring CheckSolved() const { return IsItem() ? std::wstring() : Check(); }
  // What a program left there beside it (a temporary file in a planted folder): no
  // loss of the user's, but a left-over; "" when nothing.
  virtual std::wstring LeftThere() const { return std::wstring(); }
  // The item a scan reports for it, which solve.dat carries; null for a bystander.
  std::unique_ptr<TScanProduct> Item() const { return FItem ? FItem() : nullptr; }
  bool IsItem() const { return static_cast<bool>(FItem); }
  // INSERT statements of the signature rows that list it, so the elevated copy, which
  // checks each listed item against the database, accepts it.
  const std::string& SignatureRows() const { return FRows; }
  // Bytes of file data it holds.
  virtual uint64_t Bytes() const { return 0; }
  // Changes it the way a loss would (a file gone, one byte other, a value of another
  // type, a hosts line gone), so a check must find it: the proof that
  // the checks see what they are meant to see.
  virtual void Spoil() const = 0;

  // Makes it an item: the scan's item for it, and its signature rows.
  void Listed(std::function<std::unique_ptr<TScanProduct>()> Item, std::string Rows) {
    FItem = std::move(Item);
    FRows = std::move(Rows);
  }

protected:
  explicit TPlanted(std::wstring Name) : FName(std::move(Name)) {}

private:
  std::wstring FName;
  std::function<std::unique_ptr<TScanProduct>()> FItem;
  std::string FRows;
};

struct TPlantOptions {
  // The large file of the folder with many files.
  uint64_t BigFileBytes = 40ull << 20;
};

class TPlantedSet {
public:
  explicit TPlantedSet(const TPlantOptions& Options);

  const std::vector<std::unique_ptr<TPlanted>>& Things() const { return FThings; }
  size_t ItemCount() const;
  uint64_t Bytes() const;

  // Removes whatever any run planted or left at the planted places (files, folders,
  // keys, Run values, cookies), then plants everything.
  void PlantAll() const;
  // The signature database's rows for every item: one threat record and its rows.
  std::string SignatureSql() const;

private:
  std::vector<std::unique_ptr<TPlanted>> FThings;
};

// The threat record the planted items are listed under.
constexpr int kPlantedSpywareId = 100;
