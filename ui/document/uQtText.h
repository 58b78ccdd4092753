// Texts between the core's Windows-1251 bytes and Qt.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Windows-1251 bytes of the core to a Qt text.
QString ToQt(std::string_view cp1251);
// A Qt text to Windows-1251 bytes. Characters the code page cannot hold never get this far (the
// edits refuse them with TCp1251Validator); should one arrive anyway it becomes '?'.
std::string FromQt(const QString& text);
