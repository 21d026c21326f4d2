/*
 * Shows the entries of one locations file in a table and lets the user add, edit, mark as deleted,
 * restore and save them. LoadLocationFile turns the file into the document the window takes over;
 * the slots change entries through the model, set modified_ and refresh the view. Text passes from
 * an entry into the dialog by TextsOf and back by Apply, which leaves stored bytes alone where the
 * shown text did not change. Nothing reaches the disk before Save, and reject asks first when
 * modified_ is set.
 */
#include "tools/standorte/editor_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "platform/login_name.h"
#include "platform/temp_file.h"
#include "tools/standorte/location_dialog.h"
#include "tools/standorte/location_model.h"
#include "tools/standorte/stored_text.h"

namespace standorte {

namespace {

QString Path(const std::string& path) {
  return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// NUL bytes count as white space too, and an empty string gives true because all_of holds for an
// empty range.
bool OnlyWhiteSpace(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; });
}

// Auto-default is off because Enter in a QDialog would otherwise press one of these buttons while
// the user is working in the table.
QPushButton* Button(QWidget* parent, const char* objectName, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setAutoDefault(false);
  return button;
}

// Coordinates go through OlcCoordinateText here, and Apply compares against the same form to
// detect an edit. The two must keep using the same conversion, or untouched coordinates would be
// rewritten.
LocationTexts TextsOf(const OlcEntry& e) {
  LocationTexts t;
  t.Name = DisplayText(e.Field(OlcField::Name));
  t.Location = DisplayText(e.Field(OlcField::Location));
  t.Zip = DisplayText(e.Field(OlcField::Zip));
  t.AddLocation = DisplayText(e.Field(OlcField::AddLocation));
  t.AreaCode = DisplayText(e.Field(OlcField::AreaCode));
  t.Type = DisplayText(e.Field(OlcField::Type));
  t.Lat = QString::fromLatin1(OlcCoordinateText(e.Lat).c_str());
  t.Lon = QString::fromLatin1(OlcCoordinateText(e.Lon).c_str());
  return t;
}

// Puts the dialog's texts into the entry; texts left as shown keep their bytes.
void Apply(const LocationTexts& t, OlcEntry& e) {
  auto set = [&](OlcField f, const QString& text) { e.Field(f) = StoredTextIfChanged(e.Field(f), text); };
  set(OlcField::Name, t.Name);
  set(OlcField::Location, t.Location);
  set(OlcField::Zip, t.Zip);
  set(OlcField::AddLocation, t.AddLocation);
  set(OlcField::AreaCode, t.AreaCode);
  set(OlcField::Type, t.Type);
  // Text equal to the shown form returns early, so the stored spelling survives. Otherwise the
  // text is trimmed and a decimal comma becomes a point before conversion: " 48,5 " is passed on
  // as "48.5".
  auto coordinate = [](std::string& stored, const QString& text) {
    if (QString::fromLatin1(OlcCoordinateText(stored).c_str()) == text) return;
    QString t2 = text.trimmed();
    t2.replace(QLatin1Char(','), QLatin1Char('.'));
    stored = OlcCoordinateText(t2.toStdString());
  };
  coordinate(e.Lat, t.Lat);
  coordinate(e.Lon, t.Lon);
}

}  // namespace

bool LoadLocationFile(const std::string& path, OlcDocument& document, QString& message) {
  if (!platform::PathExists(path)) {
    message = QStringLiteral("Die Datei „%1“ gibt es nicht.").arg(Path(path));
    return false;
  }
  std::string bytes;
  if (!platform::IsReadableFile(path) || !platform::ReadWholeFile(path, bytes)) {
    message = QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(Path(path));
    return false;
  }
  // This comes before Read because a blank file has no list to find and would be refused; it
  // starts a new document instead.
  if (OnlyWhiteSpace(bytes)) {
    document = OlcDocument::Empty("version=\"1.1\" creator=\" MELVO-Trevisk \"");
    return true;
  }
  // Parsing a very large file can run out of memory; that becomes a message like the other
  // failures instead of ending the program.
  try {
    if (!document.Read(bytes)) {
      message = QStringLiteral("Die Datei „%1“ enthält keine Standortliste.").arg(Path(path));
      return false;
    }
  } catch (const std::bad_alloc&) {
    message = QStringLiteral("Die Datei „%1“ ist zu groß für den verfügbaren Speicher.").arg(Path(path));
    return false;
  }
  return true;
}

// The callbacks get their defaults before any button is connected, and the constructor itself
// calls none of them, so a caller can replace them before using the window.
EditorWindow::EditorWindow(OlcDocument document, std::string path, PlaceFinder finder, const QString& finderNote,
                           QWidget* parent)
    : QDialog(parent),
      document_(std::move(document)),
      path_(std::move(path)),
      finder_(std::move(finder)),
      finderNote_(finderNote) {
  setWindowTitle(QStringLiteral("Standorte bearbeiten"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(960, 600);

  RunDialog = [](LocationDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  Warn = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
  // No is the default button, so pressing Enter at the question keeps the changes.
  ConfirmDiscard = [this] {
    return QMessageBox::question(this, windowTitle(), QStringLiteral("Die Änderungen verwerfen?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  };
  // Case matters in the format: MM is the month and mm the minutes.
  Now = [] { return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); };
  UserName = [] { return platform::LoginName(); };

  // Edits go through the model while Save writes document_, so both must work on the same
  // document. document_ is declared before model_ and is therefore destroyed after it.
  model_ = std::make_unique<LocationModel>(document_);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("locations"));
  table_->setModel(model_.get());
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  // Fixed row heights and no measuring of contents keep a file of 100,000
  // locations as quick as a small one.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->horizontalHeader()->setStretchLastSection(true);
  // The last column stretches, so its width here is only nominal. The first five take 660 of the
  // initial 960 pixels.
  const int widths[] = {220, 160, 70, 130, 80, 80};
  for (int c = 0; c < 6; ++c) table_->setColumnWidth(c, widths[c]);
  // The clicked index is dropped; EditSelected works from the selection instead.
  connect(table_, &QTableView::doubleClicked, this, [this] { EditSelected(); });

  auto* add = Button(this, "add", QStringLiteral("Hinzufügen…"));
  auto* edit = Button(this, "edit", QStringLiteral("Bearbeiten…"));
  auto* remove = Button(this, "delete", QStringLiteral("Löschen"));
  auto* restore = Button(this, "restore", QStringLiteral("Wiederherstellen"));
  auto* save = Button(this, "save", QStringLiteral("Speichern"));
  auto* cancel = Button(this, "cancel", QStringLiteral("Abbrechen"));
  connect(add, &QPushButton::clicked, this, &EditorWindow::AddLocation);
  connect(edit, &QPushButton::clicked, this, &EditorWindow::EditSelected);
  connect(remove, &QPushButton::clicked, this, &EditorWindow::DeleteSelected);
  connect(restore, &QPushButton::clicked, this, &EditorWindow::RestoreSelected);
  connect(save, &QPushButton::clicked, this, &EditorWindow::Save);
  connect(cancel, &QPushButton::clicked, this, &EditorWindow::reject);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(edit);
  buttons->addWidget(remove);
  buttons->addWidget(restore);
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  // Needs both model_ and status_, so it comes last.
  UpdateStatus();
}

// Members are destroyed before the base class deletes the child widgets, so table_ outlives model_
// and would otherwise still point to it.
EditorWindow::~EditorWindow() {
  // The view lets go of the model before the model goes.
  table_->setModel(nullptr);
}

// Selection order depends on how the user clicked; sorting makes front() the topmost selected row,
// which EditSelected relies on.
std::vector<int> EditorWindow::SelectedRows() const {
  std::vector<int> rows;
  if (table_->selectionModel() == nullptr) return rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Walks over all rows on each call. The total includes deleted entries: five rows with two marked
// give "5 Standorte, davon 2 gelöscht."
void EditorWindow::UpdateStatus() {
  int deleted = 0;
  const int rows = model_->rowCount();
  for (int r = 0; r < rows; ++r) deleted += model_->EntryAt(r).IsDeleted() ? 1 : 0;
  QString text = QStringLiteral("%1 Standorte, davon %2 gelöscht.").arg(rows).arg(deleted);
  if (!finderNote_.isEmpty()) text += "  " + finderNote_;
  status_->setText(text);
}

// The entry is built only after the dialog is accepted, so cancelling leaves the document and
// modified_ as they were.
void EditorWindow::AddLocation() {
  LocationDialog dialog(finder_, QStringLiteral("Standort hinzufügen"), LocationTexts{}, this);
  if (!RunDialog(dialog)) return;
  OlcEntry entry;
  // Apply leaves a coordinate alone when the typed text matches its shown form, so both need a
  // number to start from.
  entry.Lat = entry.Lon = "0";
  Apply(dialog.Texts(), entry);
  const int row = model_->Append(std::move(entry));
  table_->selectRow(row);
  table_->scrollTo(model_->index(row, 0));
  modified_ = true;
  UpdateStatus();
}

// With several rows selected only the topmost is edited. The entry is held by reference while the
// dialog runs, so entries must not be added or removed meanwhile. Accepting sets modified_ even if
// no text was altered; the status line needs no refresh because Apply does not touch the delete
// flag.
void EditorWindow::EditSelected() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  OlcEntry& entry = model_->EntryAt(rows.front());
  LocationDialog dialog(finder_, QStringLiteral("Standort bearbeiten"), TextsOf(entry), this);
  if (!RunDialog(dialog)) return;
  Apply(dialog.Texts(), entry);
  model_->RowChanged(rows.front());
  modified_ = true;
}

// Time and user are read once before the loop, so all rows marked in one go carry the same stamp.
// If every selected row was already deleted, modified_ stays as it was.
void EditorWindow::DeleteSelected() {
  const QString now = Now();
  const std::string user = UserName();
  bool changed = false;
  for (int row : SelectedRows()) {
    OlcEntry& e = model_->EntryAt(row);
    if (e.IsDeleted()) continue;  // the first deletion's date and user stay
    e.Field(OlcField::DeleteFlag) = "1";
    e.Field(OlcField::DeleteDate) = StoredText(now);
    e.Field(OlcField::DeleteUser) = StoredText(
        QString::fromLocal8Bit(user.data(), static_cast<qsizetype>(user.size())));
    model_->RowChanged(row);
    changed = true;
  }
  if (!changed) return;
  modified_ = true;
  UpdateStatus();
}

// Clears the same three fields that DeleteSelected fills, so no old date or user stays behind on a
// live entry. Rows that are not deleted are skipped.
void EditorWindow::RestoreSelected() {
  bool changed = false;
  for (int row : SelectedRows()) {
    OlcEntry& e = model_->EntryAt(row);
    if (!e.IsDeleted()) continue;
    e.Field(OlcField::DeleteFlag).clear();
    e.Field(OlcField::DeleteDate).clear();
    e.Field(OlcField::DeleteUser).clear();
    model_->RowChanged(row);
    changed = true;
  }
  if (!changed) return;
  modified_ = true;
  UpdateStatus();
}

// Serialize builds the whole file in memory and may run out of it; written then stays false and
// the failure is reported like a write error, with the edits still in the window.
void EditorWindow::Save() {
  std::string error;
  bool written = false;
  try {
    written = platform::ReplaceFileContents(path_, document_.Serialize(), error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  if (!written) {
    Warn(QStringLiteral("Die Datei „%1“ konnte nicht gespeichert werden (%2).")
             .arg(Path(path_), QString::fromLocal8Bit(error.c_str())));
    return;
  }
  modified_ = false;
  // Calling done directly bypasses reject and its question, and makes exec return Accepted, which
  // RunEditor maps to kExitSaved.
  done(QDialog::Accepted);
}

// Escape and the window's close button also arrive here through QDialog, so the question covers
// them as well as the cancel button. Answering No returns without closing.
void EditorWindow::reject() {
  if (modified_ && !ConfirmDiscard()) return;
  QDialog::reject();
}

}  // namespace standorte
