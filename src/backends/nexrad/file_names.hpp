// Recognising NEXRAD Level II archive and real-time chunk file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlan::nexrad {

// The station of an archive file name "SSSSYYYYMMDD_HHMMSS" or
// "SSSSYYYYMMDD_HHMMSS_Vnn" (station upper-case A-Z, the rest digits), taken
// from the path's last component; nothing for any other name, one with an
// extension included ("KTLX20130520_201643_V06.gz").
std::optional<std::string> station_from_file_name(std::string_view path);

// True for an archive file name (above) or a real-time chunk name
// "YYYYMMDD-HHMMSS-NNN-S" whose last letter is S, I or E.
bool is_level2_file_name(std::string_view path);

}  // namespace vorlan::nexrad
