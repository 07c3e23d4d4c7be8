#pragma once
// The output list as plain memory: what was added, and which entry is selected.
#include <string>
#include <string_view>
#include <vector>

#include "core/output_path.h"

namespace lw::test {

class MemoryList final : public OutputList {
  public:
    void addEntry(std::string_view line) override { entries.emplace_back(line); }
    std::size_t entryCount() const override { return entries.size(); }
    void selectEntry(std::size_t index) override { selected = static_cast<long>(index); }

    std::vector<std::string> entries;
    long selected = -1;
};

}  // namespace lw::test
