#include "ui/output_list_view.h"

#include <stdexcept>

#include "ui/cp1252.h"

namespace lw {

int OutputLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_ends.size());
}

QVariant OutputLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= m_ends.size()) {
        return {};
    }
    return fromCp1252(line(static_cast<std::size_t>(index.row())));
}

std::string_view OutputLinesModel::line(std::size_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_text).substr(begin, m_ends[index] - begin);
}

void OutputLinesModel::append(std::string_view line) {
    if (m_ends.size() >= static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("Ausgabeliste ist voll");
    }
    const int row = static_cast<int>(m_ends.size());
    beginInsertRows(QModelIndex(), row, row);
    m_text.append(line);
    m_ends.push_back(m_text.size());
    endInsertRows();
}

OutputListView::OutputListView(QWidget* parent) : QListView(parent), m_model(this) {
    setModel(&m_model);
    // Every entry is one line of one font: lets the view skip measuring each row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void OutputListView::addEntry(std::string_view line) {
    m_model.append(line);
}

void OutputListView::selectEntry(std::size_t index) {
    if (index >= m_model.size()) {
        throw std::out_of_range("Ungültiger Listeneintrag");
    }
    const QModelIndex idx = m_model.index(static_cast<int>(index));
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    scrollTo(idx);
}

long OutputListView::selectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace lw
