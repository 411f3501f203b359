#pragma once
// The pending lists the window writes for the elevated copy, in the data folder:
//  - solve.dat: one item image per item to solve, back to back. An image is the binary
//    component-stream form of the item: "TPF0", the class name, an empty component
//    name, the published properties by name and typed value, and two end bytes.
//  - restore.dat: a mark that says what to do with the backup entries (restore them,
//    or delete them from the store), then their codes, each a 32-bit little-endian
//    integer (codes, not positions: the store's positions move while entries come and
//    go).
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/DataFolderNames.h"  // their names: kSolveListName, kRestoreListName
#include "items/ScanProduct.h"

// An item image that cannot be read: after it no position in the list can be trusted.
class ESolveListError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Appends the image of Item to Out.
void WriteItemImage(std::string& Out, const TScanProduct& Item);
// Reads the image at Pos of Data through the registered item classes and moves Pos
// past it. The item has Id 0 and only its published properties set. Raises
// ESolveListError for a wrong signature, an unregistered class, a property the class
// does not have, a value form that does not fit the property, or a cut-off image.
std::unique_ptr<TScanProduct> ReadItemImage(const std::string& Data, size_t& Pos);

// What the elevated copy does with the entries of restore.dat: the undo page's Undo
// and Delete. The store lets only administrators write, so a delete is a pass too.
enum class TRestoreAction { Restore, Delete };
// The first word of restore.dat for each action (-2, -3: no code or position is
// negative).
constexpr int32_t kRestoreListCodes = -2;
constexpr int32_t kDeleteListCodes = -3;
// The list's bytes; an empty list is empty.
std::string EncodeRestoreList(const std::vector<int32_t>& Codes, TRestoreAction Action = TRestoreAction::Restore);
// False when the length is no multiple of four bytes, the list does not begin with one
// of the marks (a list of positions of an older version), or a code is negative. An
// empty list is an empty list of entries to restore.
bool DecodeRestoreList(const std::string& Data, TRestoreAction& Action, std::vector<int32_t>& Codes);
