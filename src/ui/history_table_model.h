#pragma once
// The rows of the history window: the matches of a filter, fetched a page at a time as the
// view scrolls towards the end, from a reader on threads of its own. The event thread holds
// only the pages fetched, never waits for the store, and drops answers to a filter it has left.
#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/history_source.h"
#include "ui/history_reader.h"

namespace lw {

class HistoryTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Station: who stored the alarm, in the central history only.
    enum Column { Time, Kind, Code, Name, Status, Text, Station, ColumnCount };

    explicit HistoryTableModel(HistoryReader& reader, QObject* parent = nullptr);

    // Reads from `reader` from the next search on.
    void setReader(HistoryReader& reader) { m_reader = &reader; }
    // Starts over with the first page of `filter` in `order`, and a count in the background.
    void search(const HistoryFilter& filter, HistoryOrder order);
    // New alarms were stored: the ones that match come in where the order puts them, newest
    // first at the top, oldest first at the end once it is reached.
    void alarmsAdded();

    const HistoryFilter& filter() const { return m_filter; }
    HistoryOrder order() const { return m_order; }
    const HistoryAlarm& alarm(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    // Nothing until the count is known.
    std::optional<std::uint64_t> matches() const { return m_matches; }
    bool loading() const { return m_loading; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Only by time (the Zeit column), which flips the order.
    void sort(int column, Qt::SortOrder order) override;

    static constexpr std::size_t kPageRows = 200;

  signals:
    void matchesChanged();
    // German, naming the file and what to do; empty once a search succeeds.
    void failed(const QString& message);
    void pageArrived();

  private:
    void requestCount();
    void fail(const std::string& error);

    HistoryReader* m_reader;
    HistoryFilter m_filter;
    HistoryOrder m_order = HistoryOrder::NewestFirst;
    std::vector<HistoryAlarm> m_rows;
    std::optional<std::uint64_t> m_matches;
    // Answers of an earlier search are dropped.
    std::uint64_t m_search = 0;
    bool m_searched = false;
    bool m_loading = false;
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_prepending = false;
    bool m_newerPending = false;
};

}  // namespace lw
