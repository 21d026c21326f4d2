#pragma once
// The window of the location editor: the table of locations with adding,
// editing, deleting (marked, not removed: the viewer gets the deletion back)
// and restoring, and saving the file in place.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "tools/standorte/olc_document.h"
#include "tools/standorte/place_finder.h"

class QLabel;
class QTableView;

namespace standorte {

class LocationDialog;
class LocationModel;

// Reads a locations file. False with a message for the user when the file
// is missing, unreadable or holds no olc element; a file that is empty or
// holds only white space gives an empty list.
bool LoadLocationFile(const std::string& path, OlcDocument& document, QString& message);

class EditorWindow : public QDialog {
  Q_OBJECT

public:
  EditorWindow(OlcDocument document, std::string path, PlaceFinder finder, const QString& finderNote,
               QWidget* parent = nullptr);
  ~EditorWindow() override;

  // Seams for tests; the defaults run the dialog modally, show message
  // boxes, read the clock and the login name.
  std::function<bool(LocationDialog&)> RunDialog;
  std::function<void(const QString&)> Warn;
  std::function<bool()> ConfirmDiscard;
  std::function<QString()> Now;  // "dd.mm.yyyy hh:mm:ss", local time
  std::function<std::string()> UserName;

  QTableView* Table() const { return table_; }
  LocationModel* Model() const { return model_.get(); }
  const OlcDocument& Document() const { return document_; }
  bool IsModified() const { return modified_; }

public slots:
  void AddLocation();
  void EditSelected();
  void DeleteSelected();
  void RestoreSelected();
  // Writes the file and closes with Accepted; stays open after a failure.
  void Save();
  // Closes without writing (after asking when something was changed).
  void reject() override;

private:
  std::vector<int> SelectedRows() const;
  void UpdateStatus();

  OlcDocument document_;
  std::string path_;
  PlaceFinder finder_;
  QString finderNote_;
  std::unique_ptr<LocationModel> model_;
  QTableView* table_ = nullptr;
  QLabel* status_ = nullptr;
  bool modified_ = false;
};

}  // namespace standorte
