#pragma once
// The session's private directory, where zmenu writes its launch script:
// made where no one but this user and root can change the path to it.

#include <optional>
#include <string>

namespace loop {

class PrivateDirectory {
 public:
  // A fresh directory of mode 0700 under XDG_RUNTIME_DIR, else TMPDIR, else
  // /tmp: the first of them that no one else can change. Nothing when none.
  static std::optional<PrivateDirectory> make();
  PrivateDirectory(PrivateDirectory&& other) noexcept;
  PrivateDirectory& operator=(PrivateDirectory&&) = delete;
  PrivateDirectory(const PrivateDirectory&) = delete;
  // Removes it, when it is still the one made.
  ~PrivateDirectory();

  const std::string& path() const { return path_; }
  // True while the path still leads to the directory made, this user's own.
  bool unchanged() const;
  // Removes it now (the destructor then has nothing left to do).
  void remove();

 private:
  PrivateDirectory(std::string path, unsigned long long device, unsigned long long inode);

  std::string path_;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
};

}  // namespace loop
