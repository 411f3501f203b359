#pragma once
// Walks the candidates of one scan area.
#include <cstdint>
#include <memory>

class TScanProduct;

class TScanIterator {
public:
  virtual ~TScanIterator() = default;
  // Progress of the walk in percent.
  virtual int64_t ProgressPosition() = 0;
  virtual void First() = 0;
  // The item describing the current candidate, handed over to the caller (so a second
  // call for the same candidate gives nullptr).
  virtual std::unique_ptr<TScanProduct> ConstructCurrentItem() = 0;
  virtual void Next() = 0;
  virtual bool IsDone() = 0;
  // The size of the current candidate's file when the walk already knows it (so the
  // processor need not ask the file system again), else -1.
  virtual int64_t CurrentFileSize() const { return -1; }
  // True when the walk knows that the current candidate's file keeps its data elsewhere
  // (a cloud file not downloaded, an offline file), so reading it would fetch it.
  virtual bool CurrentFileDataElsewhere() const { return false; }

protected:
  // Done of All in percent; a walk with nothing to do is complete.
  static int64_t PercentDone(int64_t Done, int64_t All) { return All <= 0 ? 100 : Done * 100 / All; }
};
