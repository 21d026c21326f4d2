#pragma once
// The locations of a document as a table: one row per location (entries the
// editor does not show have no row), columns name, place, postcode, address
// addition, area code, type and deletion. Deleted locations are greyed and
// struck through.

#include <QAbstractTableModel>

#include <vector>

#include "tools/standorte/olc_document.h"

namespace standorte {

class LocationModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { ColName, ColLocation, ColZip, ColAddLocation, ColAreaCode, ColType, ColDeletion, ColumnCount };

  explicit LocationModel(OlcDocument& document, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The location shown in a row.
  OlcEntry& EntryAt(int row);
  // Appends a location to the document; returns its row.
  int Append(OlcEntry entry);
  // Tells the views that a row's texts changed.
  void RowChanged(int row);

private:
  OlcDocument& document_;
  std::vector<size_t> rows_;  // entry index of each row
};

}  // namespace standorte
