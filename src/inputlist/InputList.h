#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace bv {

// The record every Input List node carries.
struct TMyFileObject {
  QString fullPath;     // files: full path; folders from disk: full path; made folders: name
  QString displayName;  // the node's text
  bool isFolder = false;
  std::int64_t size = 0;   // bytes as the directory listing reports them; 0 for folders
  double modified = 0;     // last-write time, days since 1899-12-30 local time; 0 for folders
  double dateTaken = 0;    // filled on demand by the "Date Taken" sort
};

// A node of the Input List tree: a folder's children are its sub-folders, then its files.
struct TInputNode {
  TMyFileObject data;
  TInputNode* parent = nullptr;
  std::vector<std::unique_ptr<TInputNode>> children;
};

}  // namespace bv
