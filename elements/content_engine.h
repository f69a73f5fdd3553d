#pragma once
// The literature-content store (section "listcontent") and the parameter-constraints store, which
// is created with the model but never filled or saved.

#include <cstdio>
#include <string>
#include <vector>

struct content {
  std::string id;
  std::string author;
  std::string title;
  std::string year;
  std::string additional;

  void Reset() { *this = content(); }
};

class contentEngine {
 public:
  void Clear() { records_.clear(); }
  int Count() const { return static_cast<int>(records_.size()); }
  void Add(const content& record) { records_.push_back(record); }
  const content& At(int index) const { return records_.at(static_cast<size_t>(index)); }
  bool WriteXml(FILE* file) const;
  // Empties the store, then reads the section; false when missing or unreadable.
  bool ReadXml(FILE* file);
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<content> records_;
  std::string workPath_;
};

struct SBMLConstrains {
  std::string parameter;
  double lower = 0;
  double upper = 0;
};

class SBMLConstrainsEngine {
 public:
  int Count() const { return static_cast<int>(records_.size()); }
  void SetWorkPath(const std::string& path) { workPath_ = path; }

 private:
  std::vector<SBMLConstrains> records_;
  std::string workPath_;
};
