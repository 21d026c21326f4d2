/*
 * Presents the locations of an OlcDocument to Qt views without copying them: rows_ maps a table
 * row to an index in the document's entry list, and data() decodes the stored bytes whenever a
 * view asks. Indexes are kept rather than pointers, so they survive the entry vector growing. The
 * map is built once and extended by Append alone, so a location added to the document directly
 * gets no row. After an edit through EntryAt, RowChanged has to be called for the views to redraw.
 */
#include "tools/standorte/location_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "tools/standorte/stored_text.h"

namespace standorte {

namespace {

// Indexed by Column, so the order must match that enum; ColDeletion has no element here because
// its text is put together from several fields.
constexpr OlcField kColumnFields[] = {OlcField::Name,        OlcField::Location, OlcField::Zip,
                                      OlcField::AddLocation, OlcField::AreaCode, OlcField::Type};

}  // namespace

LocationModel::LocationModel(OlcDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {
  // With the entries location, other node, location, rows_ becomes {0, 2}.
  const auto& entries = document_.Entries();
  rows_.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].IsLocation) rows_.push_back(i);
}

int LocationModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LocationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant LocationModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const OlcEntry& e = document_.Entries()[rows_[static_cast<size_t>(index.row())]];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      if (index.column() < ColDeletion) return DisplayText(e.Field(kColumnFields[index.column()]));
      if (index.column() == ColDeletion && e.IsDeleted()) {
        QString text = QStringLiteral("gelöscht");
        if (!e.Field(OlcField::DeleteDate).empty()) text += " am " + DisplayText(e.Field(OlcField::DeleteDate));
        if (!e.Field(OlcField::DeleteUser).empty()) text += " von " + DisplayText(e.Field(OlcField::DeleteUser));
        return text;
      }
      return {};
    case Qt::ForegroundRole:
      if (e.IsDeleted()) return QBrush(QColor(0x90, 0x90, 0x90));
      return {};
    case Qt::FontRole:
      if (e.IsDeleted()) {
        QFont font;
        // The deletion column is left unstruck, so its date and user stay readable.
        font.setStrikeOut(index.column() != ColDeletion);
        font.setItalic(true);
        return font;
      }
      return {};
    default: return {};
  }
}

QVariant LocationModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  switch (section) {
    case ColName: return QStringLiteral("Name");
    case ColLocation: return QStringLiteral("Ort");
    case ColZip: return QStringLiteral("PLZ");
    case ColAddLocation: return QStringLiteral("Ortszusatz");
    case ColAreaCode: return QStringLiteral("Vorwahl");
    case ColType: return QStringLiteral("Typ");
    case ColDeletion: return QStringLiteral("Löschung");
    default: return {};
  }
}

// at() throws for a row out of range, a negative one included. The reference holds only until the
// next Append, which may reallocate the entries.
OlcEntry& LocationModel::EntryAt(int row) { return document_.Entries()[rows_.at(static_cast<size_t>(row))]; }

int LocationModel::Append(OlcEntry entry) {
  const int row = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), row, row);
  document_.Entries().push_back(std::move(entry));
  // The entry is already in the document here, so its index is the new size less one.
  rows_.push_back(document_.Entries().size() - 1);
  endInsertRows();
  return row;
}

void LocationModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }

}  // namespace standorte
