#pragma once
// The tool tips of the strip: the stored text before its tab, for the text
// look-up and for the buttons of the window alike.

#include <QString>

struct ToolTipRow {
  int id;
  QString text;
};

inline const ToolTipRow kToolTipRows[] = {
    {1000, QStringLiteral("Stelle GPS-Koordinaten dar.")},
    // 87 characters stored; the tab comes well within the first 79.
    {1001, QStringLiteral("Stelle Linien zwischen GPS-Koordinaten dar.")},
    {1013, QStringLiteral("Über..")},  // no tab: the whole text
    {1009, QStringLiteral("Vergrößern")},
    {1010, QStringLiteral("Verkleinern")},
    {1008, QStringLiteral("Standort über PLZ hinzufügen")},
    {1200, QString()},  // a slot of the strip: no stored text
    {0, QString()},     // plain separators
    {4711, QString()},  // not on the strip
};
