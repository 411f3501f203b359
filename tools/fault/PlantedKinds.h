#pragma once
// The kinds of planted things: one class per place a trace lives.
#include <memory>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "Planted.h"
#include "RegSpec.h"

class TPlantedFile : public TPlanted {
public:
  TPlantedFile(const std::wstring& Kind, std::wstring Path, TFileSpec Spec);
  void Plant() const override { WriteSpecFile(FPath, FSpec); }
  std::wstring Check() const override { return CheckSpecFile(FPath, FSpec); }
  uint64_t Bytes() const override { return FSpec.Size; }
  void Spoil() const override;
  const std::wstring& Path() const { return FPath; }
  const TFileSpec& Spec() const { return FSpec; }

private:
  std::wstring FPath;
  TFileSpec FSpec;
};

class TPlantedFolder : public TPlanted {
public:
  TPlantedFolder(std::wstring Path, TFolderSpec Spec);
  void Plant() const override { WriteSpecFolder(FPath, FSpec); }
  std::wstring Check() const override { return CheckSpecFolder(FPath, FSpec).Differs; }
  std::wstring LeftThere() const override { return CheckSpecFolder(FPath, FSpec).Extra; }
  uint64_t Bytes() const override { return FSpec.Bytes(); }
  void Spoil() const override;
  const std::wstring& Path() const { return FPath; }

private:
  std::wstring FPath;
  TFolderSpec FSpec;
};

class TPlantedKey : public TPlanted {
public:
  TPlantedKey(HKEY Root, std::wstring Path, TRegKeySpec Spec);
  void Plant() const override { PlantKey(FRoot, FPath, FSpec); }
  std::wstring Check() const override { return CheckKey(FRoot, FPath, FSpec); }
  void Spoil() const override;

private:
  HKEY FRoot;
  std::wstring FPath;
  TRegKeySpec FSpec;
};

// A value on its own: a registry value item, a Run entry, a value with wrong data, or
// a value of the user's beside them.
class TPlantedValue : public TPlanted {
public:
  TPlantedValue(const std::wstring& Kind, HKEY Root, std::wstring Key, TRegValueSpec Spec);
  void Plant() const override { PlantValue(FRoot, FKey, FSpec); }
  std::wstring Check() const override { return CheckValue(FRoot, FKey, FSpec); }
  void Spoil() const override;

private:
  HKEY FRoot;
  std::wstring FKey;
  TRegValueSpec FSpec;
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
