#pragma once
// The kinds of planted things: one class per place a trace lives.
#include <memory>
#include <string>
#include <vector>

#include "FileShape.h"
#include "Planted.h"
#include "RegShape.h"

class TPlantedFile : public TPlanted {
public:
  TPlantedFile(const std::wstring& Kind, std::wstring Path, TFileShape Shape);
  void Plant() const override { WriteShapedFile(FPath, FShape); }
  std::wstring Check() const override { return CheckShapedFile(FPath, FShape); }
  uint64_t Bytes() const override { return FShape.Size; }
  void Spoil() const override;
  const std::wstring& Path() const { return FPath; }
  const TFileShape& Shape() const { return FShape; }

private:
  std::wstring FPath;
  TFileShape FShape;
};

class TPlantedFolder : public TPlanted {
public:
  TPlantedFolder(std::wstring Path, TFolderShape Shape);
  void Plant() const override { WriteSpecFolder(FPath, FShape); }
  std::wstring Check() const override { return CheckSpecFolder(FPath, FShape).Differs; }
  std::wstring LeftThere() const override { return CheckSpecFolder(FPath, FShape).Extra; }
  uint64_t Bytes() const override { return FShape.Bytes(); }
  void Spoil() const override;
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath;
  TFolderShape FShape;
};

class TPlantedKey : public TPlanted {
public:
  TPlantedKey(HKEY Root, std::wstring Path, TRegKeyShape Shape);
  void Plant() const override { PlantKey(FRoot, FPath, FShape); }
  std::wstring Check() const override { return CheckKey(FRoot, FPath, FShape); }
  void Spoil() const override;

private:
  HKEY FRoot;
  std::wstring FPath;
  TRegKeyShape FShape;
};

// A value on its own: a registry value item, a Run entry, a value with wrong data, or
// a value of the user's beside them.
class TPlantedValue : public TPlanted {
public:
  TPlantedValue(const std::wstring& Kind, HKEY Root, std::wstring Key, TRegValueShape Shape);
  void Plant() const override { PlantValue(FRoot, FKey, FShape); }
  std::wstring Check() const override { return CheckValue(FRoot, FKey, FShape); }
  void Spoil() const override;

private:
  HKEY FRoot;
  std::wstring FKey;
  TRegValueShape FShape;
};

// The hosts file as a whole: planted with all its lines; its check finds lines nobody
// planted (a line given back in another form, a duplicate's twin is the line's own).
class THostsFile : public TPlanted {
public:
  THostsFile(std::wstring Path, std::vector<std::wstring> Lines);
  void Plant() const override { WriteLines(FLines); }
  std::wstring Check() const override;
  // A solve changes its lines; each line has a check of its own.
  std::wstring CheckSolved() const override { return std::wstring(); }
  void Spoil() const override;
  const std::vector<std::wstring>& Lines() const { return FLines; }
  // The file's lines as they are now; false when it cannot be read.
  bool ReadLines(std::vector<std::wstring>& Lines) const;
  void WriteLines(const std::vector<std::wstring>& Lines) const;

private:
  std::wstring FPath;
  std::vector<std::wstring> FLines;
};

// One line of the hosts file, planted with the file: it must be there exactly once,
// with its spacing, its other names and its comment.
class THostsLine : public TPlanted {
public:
  THostsLine(const THostsFile& File, size_t Index);
  void Plant() const override {}
  std::wstring Check() const override;
  // A listed line that maps other names too keeps them and its comment.
  std::wstring CheckSolved() const override;
  void Spoil() const override;

private:
  const THostsFile& FFile;
  size_t FIndex;
};
