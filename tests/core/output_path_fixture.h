#pragma once
// An output path to AW.dat in a scratch folder, with the list in memory.
#include <gtest/gtest.h>

#include <string>

#include "../support/memory_list.h"
#include "../support/temp_dir.h"
#include "core/output_path.h"

namespace lw::test {

class OutputPathTest : public ::testing::Test {
  protected:
    TempDir dir;
    ProgramState state;
    MemoryList list;
    OutputPath path{state, list, dir.file("AW.dat"), appendLinesToFile};

    void show(const std::string& line) {
        state.OutputLine = line;
        path.ShowOutputLine();
    }
};

}  // namespace lw::test
