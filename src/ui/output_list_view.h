#pragma once
// The output list lbA1: a list view over a model that keeps the 8-bit lines packed in one
// buffer, so a million entries stay small and appending stays cheap.
#include <QAbstractListModel>
#include <QListView>
#include <cstdint>
#include <string>
#include <vector>

#include "core/output_path.h"

namespace lw {

class OutputLinesModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void append(std::string_view line);
    std::size_t size() const { return m_ends.size(); }
    std::string_view line(std::size_t index) const;

  private:
    std::string m_text;                 // all lines, back to back
    std::vector<std::uint64_t> m_ends;  // end offset of each line in m_text
};

class OutputListView final : public QListView, public OutputList {
    Q_OBJECT
  public:
    explicit OutputListView(QWidget* parent);

    void addEntry(std::string_view line) override;
    std::size_t entryCount() const override { return m_model.size(); }
    void selectEntry(std::size_t index) override;

    std::string_view entry(std::size_t index) const { return m_model.line(index); }
    // Index of the selected entry, or -1.
    long selectedIndex() const;

  private:
    OutputLinesModel m_model;
};

}  // namespace lw
