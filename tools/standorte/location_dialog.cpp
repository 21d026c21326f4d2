/*
 * Edits the texts of one location in a form, with a postcode and place search that can fill
 * several fields at once. Typing runs Search, which fills matches_ and the list in the same order;
 * moving to a row runs ChooseMatch, which copies that match into the form. The dialog changes no
 * entry itself: accept lets it close only with valid coordinates, and the caller then fetches the
 * result with Texts.
 */
#include "tools/standorte/location_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "tools/standorte/olc_document.h"
#include "tools/standorte/place_finder.h"

namespace standorte {

namespace {

QLineEdit* Field(QWidget* parent, const char* objectName, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  return edit;
}

}  // namespace

bool ParseDegrees(const QString& text, double limit, double& degrees) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok || !std::isfinite(value) || std::fabs(value) > limit) return false;
  degrees = value;
  return true;
}

LocationDialog::LocationDialog(const PlaceFinder& finder, const QString& title, const LocationTexts& texts,
                               QWidget* parent)
    : QDialog(parent), finder_(finder) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);

  search_ = Field(this, "search", QString());
  search_->setPlaceholderText(QStringLiteral("PLZ oder Ort suchen"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("matches"));
  layout->addWidget(new QLabel(finder_.Size() > 0 ? QStringLiteral("Suche nach Postleitzahl oder Ort:")
                                                  : QStringLiteral("Keine Postleitzahlenliste gefunden; "
                                                                   "Ort und Position bitte von Hand eingeben."),
                               this));
  layout->addWidget(search_);
  layout->addWidget(list_);
  // Without a postcode list only the search is switched off; the form below stays usable for
  // typing by hand.
  search_->setEnabled(finder_.Size() > 0);
  list_->setEnabled(finder_.Size() > 0);

  auto* form = new QFormLayout;
  name_ = Field(this, "name", texts.Name);
  location_ = Field(this, "location", texts.Location);
  zip_ = Field(this, "zip", texts.Zip);
  addLocation_ = Field(this, "addlocation", texts.AddLocation);
  areaCode_ = Field(this, "areacode", texts.AreaCode);
  type_ = Field(this, "type", texts.Type);
  lat_ = Field(this, "lat", texts.Lat);
  lon_ = Field(this, "lon", texts.Lon);
  form->addRow(QStringLiteral("Name:"), name_);
  form->addRow(QStringLiteral("Ort:"), location_);
  form->addRow(QStringLiteral("PLZ:"), zip_);
  form->addRow(QStringLiteral("Ortszusatz:"), addLocation_);
  form->addRow(QStringLiteral("Vorwahl:"), areaCode_);
  form->addRow(QStringLiteral("Typ:"), type_);
  form->addRow(QStringLiteral("Breite (Grad):"), lat_);
  form->addRow(QStringLiteral("Länge (Grad):"), lon_);
  layout->addLayout(form);

  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(problem_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Übernehmen"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  layout->addWidget(buttons);
  // Connected last, when every widget the slots touch exists.
  connect(buttons, &QDialogButtonBox::accepted, this, &LocationDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &LocationDialog::reject);
  connect(search_, &QLineEdit::textChanged, this, &LocationDialog::Search);
  connect(list_, &QListWidget::currentRowChanged, this, &LocationDialog::ChooseMatch);
}

// Row n of the list must stand for matches_[n], so both are rebuilt together, with at most
// kMaxMatches results.
void LocationDialog::Search(const QString& text) {
  matches_ = finder_.Find(text, kMaxMatches);
  // Clearing the list can change its current row. With signals on, ChooseMatch would run against
  // the new matches_ and overwrite the form while the user is still typing.
  list_->blockSignals(true);
  list_->clear();
  for (size_t i : matches_) list_->addItem(finder_.Label(i));
  list_->blockSignals(false);
}

// Row -1 means no current row and is ignored, like a row past the matches.
void LocationDialog::ChooseMatch(int row) {
  if (row < 0 || static_cast<size_t>(row) >= matches_.size()) return;
  // Brings the list along when the call did not come from it; blocking its signals keeps this
  // method from running a second time.
  if (list_->currentRow() != row) {
    list_->blockSignals(true);
    list_->setCurrentRow(row);
    list_->blockSignals(false);
  }
  const PostcodeEntry& e = finder_.Entry(matches_[static_cast<size_t>(row)]);
  const QString place = QString::fromUtf8(e.Place.data(), static_cast<qsizetype>(e.Place.size()));
  zip_->setText(QString::fromLatin1(e.Postcode.c_str()));
  location_->setText(place);
  lat_->setText(QString::fromLatin1(OlcDegrees(e.Lat).c_str()));
  lon_->setText(QString::fromLatin1(OlcDegrees(e.Lon).c_str()));
  // A name already present is kept. Choosing a second match therefore replaces place, postcode and
  // position, but the name filled in by the first choice stays.
  if (name_->text().trimmed().isEmpty()) name_->setText(place);
}

// The texts are returned exactly as typed; trimming and the comma in coordinates are dealt with
// when they are applied to the entry.
LocationTexts LocationDialog::Texts() const {
  LocationTexts t;
  t.Name = name_->text();
  t.Location = location_->text();
  t.Zip = zip_->text();
  t.AddLocation = addLocation_->text();
  t.AreaCode = areaCode_->text();
  t.Type = type_->text();
  t.Lat = lat_->text();
  t.Lon = lon_->text();
  return t;
}

// Blank coordinates fail too, so a new location needs both before it can be accepted. On failure
// the dialog stays open with its fields untouched; the parsed value is used only for the check.
void LocationDialog::accept() {
  double degrees = 0;
  if (!ParseDegrees(lat_->text(), 90, degrees) || !ParseDegrees(lon_->text(), 180, degrees)) {
    problem_->setText(
        QStringLiteral("Breite und Länge bitte als Gradzahlen angeben (Breite -90 bis 90, "
                       "Länge -180 bis 180)."));
    return;
  }
  QDialog::accept();
}

}  // namespace standorte
