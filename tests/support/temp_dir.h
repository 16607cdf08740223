// Test support: a temporary directory removed with everything in it, and small file writers and
// readers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace test_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kt-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) std::abort();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `dir` as a folder of the user's holding folders (with files) whose names begin with `prefix`,
// like the private directories of an application, which nothing of the application may touch.
inline std::filesystem::path users_folder(const std::filesystem::path& dir,
                                          std::string_view prefix) {
  write_file(dir / (std::string(prefix) + "notes") / "todo.txt", "notes");
  write_file(dir / (std::string(prefix) + "2024") / "report.txt", "2024");
  return dir;
}

// Everything below `dir`, links unfollowed, by path relative to it: a file's content, a link's
// target after "-> ", a directory as "/". What a directory must keep can be compared whole.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "/";
    } else {
      tree[name] = read_file(entry.path());
    }
  }
  return tree;
}

// A bash script with the given body (a shebang line is added for readers; "/bin/bash" runs it).
inline std::filesystem::path write_script(const std::filesystem::path& path,
                                          std::string_view body) {
  write_file(path, "#!/bin/bash\n" + std::string(body) + "\n");
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace test_support
