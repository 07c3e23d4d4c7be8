#pragma once
// Windows-1252 <-> Unicode, used only where text crosses into or out of a control.
#include <QString>
#include <string>
#include <string_view>

namespace lw {

QString fromCp1252(std::string_view bytes);
// Characters without a Windows-1252 code become '?'.
std::string toCp1252(const QString& text);

}  // namespace lw
