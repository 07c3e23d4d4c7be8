#pragma once
// A scratch folder with a telnet.ini path in it, for the tests of reading and writing the file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "settings_file_examples.h"

namespace lw::test {

class SettingsFileOnDisk : public ::testing::Test {
  protected:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }

    static void put(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Dates a file or folder back, as a leftover of an earlier run would be.
    static void age(const std::filesystem::path& path, std::chrono::seconds by) {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - by);
    }
    // Names in the folder besides the settings file: temporary files must not be left over.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            if (entry.path().filename() != "telnet.ini") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    TempDir m_tmp;
    std::filesystem::path m_dir = m_tmp.path();
    std::string m_file = (m_dir / "telnet.ini").string();
};

}  // namespace lw::test
