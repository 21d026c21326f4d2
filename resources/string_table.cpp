/*
 * Looks up German interface texts by numeric id in a constant table that is built once and kept
 * for the life of the program.
 */
#include "resources/string_table.h"

#include <map>

std::string LoadStringResource(int id) {
  // Built on the first call. The map sorts by id, so the place of an entry, such as 32772 between
  // 1012 and 1013, has no effect. Entry 1013 has no tab, so a caller that splits the text must
  // allow for that.
  static const std::map<int, const char*> table = {
      {1000, "Stelle GPS-Koordinaten dar.\tStelle GPS-Koordinaten dar."},
      {1001, "Stelle Linien zwischen GPS-Koordinaten dar.\tStelle Linien zwischen GPS-Koordinaten dar."},
      {1002, "Stelle Nummern von GPS-Koordinaten dar.\tStelle Nummern von GPS-Koordinaten dar."},
      {1003, "Füge eine Position einer Strecke hinzu.\tFüge eine Position einer Strecke hinzu."},
      {1004, "Füge Standort hinzu.\tFüge Standort hinzu."},
      {1005, "Verschiebe Standort\tVerschiebe Standort"},
      {1006, "Füge Standort zu Route hinzu\tFüge Standort zu Route hinzu"},
      {1007, "Lösche Standort\tLösche Standort"},
      {1008, "Standort über PLZ hinzufügen\tStandort über PLZ hinzufügen"},
      {1009, "Vergrößern\tVergrößern"},
      {1010, "Verkleinern\tVerkleinern"},
      {1011, "Ausschnitt vergrößern\tAusschnitt vergrößern"},
      {1012, "Zu GPS-Koordinaten heranzoomen\tZu GPS-Koordinaten heranzoomen"},
      {32772, "Zeige Originalnamen an\tZeige Originalnamen an"},
      {1013, "Über.."},
      {1014, "Hilfe aufrufen\tHilfe aufrufen"},
  };
  // No stored text is empty, so an empty result means an unknown id.
  const auto it = table.find(id);
  return it == table.end() ? std::string() : std::string(it->second);
}
