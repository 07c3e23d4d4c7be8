#pragma once
// Runs a test in another working directory (AW.dat lives in the working directory).
#include <filesystem>

namespace lw::test {

class CwdGuard {
  public:
    explicit CwdGuard(const std::filesystem::path& dir) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CwdGuard() { std::filesystem::current_path(m_old); }
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

  private:
    std::filesystem::path m_old;
};

}  // namespace lw::test
