// The output list holds only the newest entries: what it keeps, how the program's indices,
// the selection and the rows in view follow when old entries leave, and that the memory stops
// growing.
#include "ui/output_list_view.h"

#include "core/output_lines.h"
#include "core/packed_lines.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <string>

namespace lw {
namespace {

// Lines of differing lengths, every fifth one empty: an empty line has no bytes of its own, so
// only its position tells it apart.
std::string lineText(std::size_t i) {
    if (i % 5 == 0) {
        return "";
    }
    return "Zeile " + std::to_string(i) + std::string(i % 4, '.');
}

// Appends as the program does: each new entry is selected at once.
void showLine(OutputLines& list, std::size_t i) {
    list.addEntry(lineText(i));
    list.selectEntry(list.entryCount() - 1);
}

struct CapCase {
    std::size_t capacity;
    std::size_t appended;
};

TEST(OutputListCap, KeepsExactlyTheNewestEntriesAfterEveryAppend) {
    const CapCase cases[] = {{1, 1}, {1, 9}, {5, 4}, {5, 5}, {5, 6}, {5, 37}, {64, 700}};
    for (const CapCase& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", appended " +
                     std::to_string(c.appended));
        OutputLines list(nullptr, c.capacity);
        for (std::size_t n = 1; n <= c.appended; ++n) {
            showLine(list, n - 1);
            const std::size_t kept = std::min(n, c.capacity);
            ASSERT_EQ(list.entryCount(), kept) << "after " << n;
            for (std::size_t i = 0; i < kept; ++i) {
                ASSERT_EQ(list.entry(i), lineText(n - kept + i))
                    << "after " << n << ", entry " << i;
            }
            ASSERT_EQ(list.selectedIndex(), static_cast<long>(kept) - 1) << "after " << n;
        }
        EXPECT_THROW(list.selectEntry(list.entryCount()), std::out_of_range);
    }
}

TEST(OutputListCap, TheWindowsListKeepsAMillion) {
    OutputLines list(nullptr);
    EXPECT_EQ(list.capacity(), 1'000'000u);
}

TEST(OutputListCap, SelectionStaysOnItsEntryUntilItLeaves) {
    OutputLines list(nullptr, 5);
    for (std::size_t i = 0; i < 5; ++i) {
        list.addEntry(lineText(i + 1));
    }
    list.selectEntry(2);
    list.addEntry("neu 1");
    EXPECT_EQ(list.selectedIndex(), 1);
    EXPECT_EQ(list.entry(1), lineText(3));
    list.addEntry("neu 2");
    list.addEntry("neu 3");
    EXPECT_EQ(list.selectedIndex(), -1);
    // Keys still move from no selection to a valid one.
    OutputListView view(list, nullptr);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(list.selectedIndex(), 4);
    EXPECT_EQ(list.entry(4), "neu 3");
}

class ShownList : public ::testing::Test {
  protected:
    static constexpr std::size_t kCapacity = 50;
    OutputLines lines{nullptr, kCapacity};
    OutputListView list{lines, nullptr};

    void SetUp() override {
        list.resize(220, 100);
        list.show();
        QApplication::processEvents();
    }
    // The entry under a click on the top row.
    long clickTopRow() {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 2));
        return lines.selectedIndex();
    }
};

TEST_F(ShownList, NewestEntryStaysSelectedAndInViewWhenFull) {
    for (std::size_t i = 0; i < 10 * kCapacity; ++i) {
        showLine(lines, i);
        if (i % 7 == 0) {
            QApplication::processEvents();
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(lines.selectedIndex(), static_cast<long>(kCapacity) - 1);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), list.verticalScrollBar()->value());
    const long first = list.firstVisibleRow();
    EXPECT_GT(first, static_cast<long>(kCapacity) - 10);
    EXPECT_EQ(clickTopRow(), first);
}

TEST_F(ShownList, RowsInViewStayOnTheirEntriesWhileOldOnesLeave) {
    for (std::size_t i = 0; i < kCapacity; ++i) {
        lines.addEntry("Zeile " + std::to_string(i));
    }
    lines.selectEntry(20);
    QApplication::processEvents();
    const long first = list.firstVisibleRow();
    ASSERT_GT(first, 5);
    const std::string topText(lines.entry(static_cast<std::size_t>(first)));

    for (int i = 0; i < 3; ++i) {
        lines.addEntry("neu");
    }
    // Before the view has caught up with the drop, a click already finds the right entry.
    EXPECT_EQ(list.firstVisibleRow(), first - 3);
    EXPECT_EQ(lines.entry(static_cast<std::size_t>(clickTopRow())), topText);
    QApplication::processEvents();
    EXPECT_EQ(list.firstVisibleRow(), first - 3);
    EXPECT_EQ(lines.entry(static_cast<std::size_t>(clickTopRow())), topText);

    // Once the rows in view have left too, the view shows the oldest entries left.
    for (std::size_t i = 0; i < kCapacity; ++i) {
        lines.addEntry("neuer");
    }
    QApplication::processEvents();
    EXPECT_EQ(list.firstVisibleRow(), 0);
}

TEST_F(ShownList, ScrollWidthFollowsTheLinesKept) {
    lines.addEntry(std::string(400, 'W'));
    QApplication::processEvents();
    ASSERT_GT(list.horizontalScrollBar()->maximum(), 0);
    for (std::size_t i = 0; i < 2 * kCapacity; ++i) {
        showLine(lines, i);
    }
    QApplication::processEvents();
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
}

TEST(PackedLines, MemoryStopsGrowingWhenOldLinesAreDropped) {
    constexpr std::size_t kKept = 100;
    const std::string text(40, 'x');
    PackedLines lines;
    for (std::size_t i = 0; i < 200'000; ++i) {
        lines.append(text);
        if (lines.size() > kKept) {
            lines.dropOldest(lines.size() - kKept);
        }
    }
    ASSERT_EQ(lines.size(), kKept);
    EXPECT_EQ(lines.line(kKept - 1), text);
    // Room for the kept lines and a share of dropped ones, not for the 8 MB of all of them.
    EXPECT_LT(lines.bytesReserved(), 4 * kKept * (text.size() + sizeof(std::uint64_t)));
}

}  // namespace
}  // namespace lw
