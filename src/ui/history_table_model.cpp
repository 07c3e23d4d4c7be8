/*
 * Keeps the fetched rows of one search and grows them at either end. search() empties the table
 * and asks for the first page and a count; fetchMore() appends the page after the last row, and
 * alarmsAdded() brings in newly stored alarms. Every request remembers the value of m_search, and
 * its answer is ignored if another search has begun since. The flags decide which request may
 * start, so each current answer has to clear the one set for it.
 */
#include "ui/history_table_model.h"

namespace lw {

namespace {

QString kindText(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Zvei:
            return QStringLiteral("ZVEI");
        case AlarmKind::Fms:
            return QStringLiteral("FMS");
        case AlarmKind::Pocsag:
            return QStringLiteral("POCSAG");
        case AlarmKind::Probe:
            return QStringLiteral("Probe");
    }
    return {};
}

QString oneLine(const std::string& text) {
    QString line = QString::fromStdString(text);
    // A line feed becomes a space and a carriage return vanishes, so "A\r\nB" shows as "A B"; the
    // tooltip keeps the full text.
    line.replace('\n', ' ');
    line.remove('\r');
    return line;
}

}  // namespace

HistoryTableModel::HistoryTableModel(HistoryReader& reader, QObject* parent)
    : QAbstractTableModel(parent), m_reader(&reader) {}

void HistoryTableModel::search(const HistoryFilter& filter, HistoryOrder order) {
    // Raised first, so that answers still on their way no longer match. Those answers return
    // before they clear m_loading or m_prepending, which is why both are reset below.
    ++m_search;
    m_reader->dropQueuedPages();
    beginResetModel();
    m_rows.clear();
    m_filter = filter;
    m_order = order;
    m_searched = true;
    m_matches.reset();
    m_loading = false;
    m_atEnd = false;
    m_failed = false;
    m_prepending = false;
    m_newerPending = false;
    // The flags must be in their new state by now: a view may call fetchMore() as soon as the
    // reset ends. The call below then finds m_loading set and does nothing.
    endResetModel();
    emit matchesChanged();
    emit failed({});
    fetchMore({});
    requestCount();
}

void HistoryTableModel::requestCount() {
    m_reader->count(m_filter, [this, serial = m_search](Result<std::uint64_t> count) {
        if (serial != m_search || !count) {
            return;  // a failure is reported by the page
        }
        m_matches = *count;
        emit matchesChanged();
    });
}

void HistoryTableModel::fail(const std::string& error) {
    // Blocks further fetching until the next search, or scrolling would repeat the failing query.
    m_failed = true;
    const QString text = QString::fromStdString(error);
    // The advice is chosen by how the error text begins, so these prefixes must match the wording
    // of the errors; anything else gets the advice about the file.
    if (error.starts_with("die Kennung")) {
        emit failed("Kennung/Muster: " + text + ". Beispiele: 12345, 123??, 6235*, 1234567B.");
        return;
    }
    if (error.starts_with("Zentraler Verlauf")) {
        emit failed(text +
                    ".\nBitte prüfen, ob der Server läuft und von hier erreichbar ist, und das "
                    "Passwort (Verlauf-Passwort). Danach erneut suchen (Eingabetaste).");
        return;
    }
    emit failed(text +
                ".\nBitte prüfen, ob die Datei vorhanden und lesbar ist: Sie entsteht mit dem "
                "ersten gespeicherten Alarm. Danach erneut suchen (Eingabetaste).");
}

bool HistoryTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_searched && !m_loading && !m_atEnd && !m_failed;
}

void HistoryTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    m_loading = true;
    HistoryPageRequest request;
    request.order = m_order;
    request.count = kPageRows;
    // With no rows yet the request has no key and asks for the first page; otherwise it continues
    // from the last row held.
    if (!m_rows.empty()) {
        request.key = m_rows.back().rowid;
        request.keyId = m_rows.back().id;
    }
    m_reader->page(m_filter, request,
                   [this, serial = m_search](Result<std::vector<HistoryAlarm>> page) {
                       if (serial != m_search) {
                           return;
                       }
                       m_loading = false;
                       if (!page) {
                           fail(page.error());
                           return;
                       }
                       // 450 matches arrive as 200, 200 and 50, and the 50 mark the end. With
                       // exactly 400 the end shows only when a third page comes back empty.
                       m_atEnd = page->size() < kPageRows;
                       if (!page->empty()) {
                           // Counted when the answer arrives, since alarms may have been put in at
                           // the top meanwhile. The last row given to beginInsertRows is
                           // inclusive: 50 rows after 200 are 200 to 249.
                           const int first = static_cast<int>(m_rows.size());
                           beginInsertRows({}, first, first + static_cast<int>(page->size()) - 1);
                           std::move(page->begin(), page->end(), std::back_inserter(m_rows));
                           endInsertRows();
                       }
                       emit pageArrived();
                       // One flag stands for any number of calls made during the request, as a
                       // single follow-up asks for everything newer.
                       if (m_newerPending) {
                           m_newerPending = false;
                           alarmsAdded();
                       }
                   });
}

void HistoryTableModel::alarmsAdded() {
    if (!m_searched) {
        return;
    }
    if (m_failed) {
        // The store may exist now: the first alarm makes it.
        search(m_filter, m_order);
        return;
    }
    // A request is out whose answer will change the rows, and with them the key this one would
    // start from; the answer calls again.
    if (m_loading || m_prepending) {
        m_newerPending = true;
        return;
    }
    requestCount();
    // An empty table has no first row to ask before, so newest first also goes through the normal
    // fetch here.
    if (m_order == HistoryOrder::OldestFirst || m_rows.empty()) {
        // They belong at the end: fetched once the end is reached.
        if (m_atEnd) {
            // canFetchMore() refuses while this is set. If the end is not reached yet, nothing is
            // needed: scrolling gets to the new alarms.
            m_atEnd = false;
            fetchMore({});
        }
        return;
    }
    m_prepending = true;
    HistoryPageRequest request;
    request.order = m_order;
    // Asks for what lies before the top row. m_loading stays false, so the view can go on fetching
    // at the bottom meanwhile.
    request.key = m_rows.front().rowid;
    request.keyId = m_rows.front().id;
    request.before = true;
    request.count = kPageRows;
    m_reader->page(m_filter, request,
                   [this, serial = m_search](Result<std::vector<HistoryAlarm>> page) {
                       if (serial != m_search) {
                           return;
                       }
                       m_prepending = false;
                       if (!page) {
                           fail(page.error());
                           return;
                       }
                       // A full page cannot tell whether more lie between it and the top row, so
                       // exactly 200 also starts over; 199 or fewer are put in front without a
                       // gap.
                       if (page->size() >= kPageRows) {
                           // More came than a page: the newest page anew.
                           search(m_filter, m_order);
                           return;
                       }
                       if (!page->empty()) {
                           beginInsertRows({}, 0, static_cast<int>(page->size()) - 1);
                           m_rows.insert(m_rows.begin(), std::make_move_iterator(page->begin()),
                                         std::make_move_iterator(page->end()));
                           endInsertRows();
                       }
                       emit pageArrived();
                       if (m_newerPending) {
                           m_newerPending = false;
                           alarmsAdded();
                       }
                   });
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    // Checked here because alarm() throws for a row out of range.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const HistoryAlarm& a = alarm(index.row());
    if (role == Qt::ToolTipRole && index.column() == Text) {
        return QString::fromStdString(a.text);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
        case Time:
            return QString::fromStdString(localTimeText(a));
        case Kind:
            return kindText(a.kind);
        case Code:
            return QString::fromStdString(a.code + a.pocsagSub);
        case Name:
            return QString::fromStdString(a.name);
        case Status:
            // The plain FMS status stands in where the alarm has no status text.
            return QString::fromStdString(a.statusText.empty() ? a.fmsStatus : a.statusText);
        case Text:
            return oneLine(a.text);
        case Station:
            return QString::fromStdString(a.station);
        default:
            return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // In the order of the Column enum, which serves as the index: a new column needs its title at
    // the same place.
    static const char* const titles[] = {"Zeit",   "Art",  "Kennung", "Name",
                                         "Status", "Text", "Station"};
    return section >= 0 && section < ColumnCount ? QString(titles[section]) : QVariant();
}

void HistoryTableModel::sort(int column, Qt::SortOrder order) {
    if (column != Time) {
        return;
    }
    const HistoryOrder wanted =
        order == Qt::DescendingOrder ? HistoryOrder::NewestFirst : HistoryOrder::OldestFirst;
    // Sorting again in the current order keeps the rows already loaded; before the first search, a
    // sort by time starts one.
    if (wanted != m_order || !m_searched) {
        search(m_filter, wanted);
    }
}

}  // namespace lw
