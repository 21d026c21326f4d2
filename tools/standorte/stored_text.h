#pragma once
// Texts of the locations file as the user sees and types them. The file
// holds stored bytes that the viewer decodes for display (entities, UTF-8
// and single-byte letters mixed); typed text is stored as UTF-8 with the
// markup characters as entities, so it reads back the same in the viewer
// and cannot break the file's structure.

#include <QString>

#include <string>

namespace standorte {

// Display text of stored bytes, decoded as the viewer decodes names.
QString DisplayText(const std::string& stored);

// Stored bytes of typed text: UTF-8, '&' '<' '>' as "&amp;" "&lt;" "&gt;",
// line ends as spaces.
std::string StoredText(const QString& typed);

// Keeps the stored bytes when the user left the text as it was shown;
// otherwise the stored form of the new text.
std::string StoredTextIfChanged(const std::string& stored, const QString& typed);

}  // namespace standorte
