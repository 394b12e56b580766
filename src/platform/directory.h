// Directories: opening them for a walk, their identity, and the wildcard
// search in one directory.
//
// Error contract: what cannot be opened or listed is null or a search that
// finds nothing; the walk passes it over. Memory that runs out raises
// std::bad_alloc, so that a directory is never reported empty for want of
// memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

struct DirEntry {
  std::u16string name;      // without the directory
  std::uint32_t attributes;  // kAttrDirectory, kAttrReparsePoint, others
};

// The identity of a directory (device and inode on POSIX, volume and file
// id on Windows), by which a walk notices a directory it has entered
// before, whatever the path that led there. Where the volume cannot tell
// its directories apart by id (Windows: a volume without a serial number),
// the path the system finally opened, links resolved, is part of it.
struct DirectoryId {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  std::uint64_t nodeHigh = 0;  // the upper half of a 128-bit file id (ReFS)
  std::u16string finalPath;
  bool operator==(const DirectoryId& o) const {
    return std::tie(device, node, nodeHigh, finalPath) ==
           std::tie(o.device, o.node, o.nodeHigh, o.finalPath);
  }
  bool operator<(const DirectoryId& o) const {
    return std::tie(device, node, nodeHigh, finalPath) <
           std::tie(o.device, o.node, o.nodeHigh, o.finalPath);
  }
};

// A directory opened for a walk.
//
// On POSIX it is held open, and what lies in it is opened relative to it: an
// entry swapped for a link after it was listed is never followed, and a walk
// works where an ancestor of its start may not be searched. The directory is
// read once, when it is first searched. On Windows it stands for its path,
// and every search asks the system.
class Directory {
 public:
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Opens the directory at `path`; null when it cannot be opened.
  static std::shared_ptr<Directory> Open(const std::u16string& path);
  // The current directory, named by CurrentDirectory() (which raises when
  // there is none); null when it cannot be opened.
  static std::shared_ptr<Directory> OpenCurrent();
  // Opens what this directory's listing reported as `entry`, a directory or
  // a link to one. An entry listed as a real directory is opened only if it
  // still is one; a listed link is followed. Null when it cannot be opened.
  std::shared_ptr<Directory> OpenSubdirectory(const DirEntry& entry) const;

  // The full path, ending with the path delimiter.
  const std::u16string& Path() const;
  // Empty where the system cannot tell.
  std::optional<DirectoryId> Identity() const;

  // The entries that are directories or links to one, "." and ".." left
  // out, in the order of the directory search. On POSIX the listing is
  // released afterwards, so that a walk holds no more of a directory than
  // the subdirectories it has still to enter; search the files first.
  std::vector<DirEntry> TakeSubdirectories();

  // What the implementation keeps; only the platform layer makes one.
  struct State;
  explicit Directory(std::unique_ptr<State> state);
  State& state() { return *state_; }
  const State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// True when `name` matches `mask` by the rules of the masks of a directory
// search (below): "*", "?", letters without regard to case, "*.*" for every
// name. For names met outside a search.
bool NameMatchesMask(const std::u16string& name, const std::u16string& mask);

// A wildcard search in one directory (FindFirstFileW/FindNextFileW/FindClose):
// "*" matches any run of characters, "?" one character, letters compare
// without regard to case, and "*.*" matches every name, also one without a
// dot. Directories are returned too, "." and ".." included.
//
// Order: on Windows the system's. On POSIX a directory is read in one pass
// and sorted by upper-cased name, code unit by code unit (ties by the name
// itself), close to how an NTFS directory lists, so two runs over the same
// tree give the same order.
//
// Memory that runs out while a directory is read raises std::bad_alloc; any
// other failure to read it is a search that finds nothing.
class DirectorySearch {
 public:
  DirectorySearch();
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // False when nothing matches or the directory cannot be listed. A mask
  // with a folder part searches that folder below `directory`.
  bool Start(Directory& directory, const std::u16string& mask);
  bool Next(DirEntry& entry);
  void Close();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform
