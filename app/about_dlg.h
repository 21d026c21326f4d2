#pragma once
// The About box: product name, version, map data attribution and the
// licences of the libraries the program and its tools are built with.

#include <QDialog>

class AboutDlg : public QDialog {
public:
  explicit AboutDlg(QWidget* parent = nullptr);

  // The four centred texts from top to bottom; lines are separated by a
  // blank, a line feed and a blank.
  static QString ProductText();
  static QString AttributionText();
  static QString LicenceText();
  static QString NoticeText();
};
