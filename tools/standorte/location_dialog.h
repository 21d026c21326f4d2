#pragma once
// Adding or editing one location: a search for a postcode or place name in
// the map set's list, whose chosen entry fills postcode, place and position,
// and the location's texts.

#include <QDialog>
#include <QString>

#include <vector>

class QLineEdit;
class QListWidget;
class QLabel;

namespace standorte {

class PlaceFinder;

// What the dialog shows and returns, as display text.
struct LocationTexts {
  QString Name, Location, Zip, AddLocation, AreaCode, Type;
  QString Lat, Lon;  // degrees, a point or comma as decimal separator
};

class LocationDialog : public QDialog {
  Q_OBJECT

public:
  // finder may hold no entries; it must outlive the dialog.
  LocationDialog(const PlaceFinder& finder, const QString& title, const LocationTexts& texts,
                 QWidget* parent = nullptr);

  LocationTexts Texts() const;

  // Most matches listed for one search.
  static constexpr size_t kMaxMatches = 200;

  // Takes the match in the given row of the list (as a click does).
  void ChooseMatch(int row);

public slots:
  void accept() override;

private:
  void Search(const QString& text);

  const PlaceFinder& finder_;
  std::vector<size_t> matches_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* problem_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* location_ = nullptr;
  QLineEdit* zip_ = nullptr;
  QLineEdit* addLocation_ = nullptr;
  QLineEdit* areaCode_ = nullptr;
  QLineEdit* type_ = nullptr;
  QLineEdit* lat_ = nullptr;
  QLineEdit* lon_ = nullptr;
};

// A coordinate typed in degrees, comma or point, within ±limit; false when
// the text is no such number.
bool ParseDegrees(const QString& text, double limit, double& degrees);

}  // namespace standorte
