// The fields of one line of tasklist's CSV output ("/FO CSV"): fields
// separated by commas, each possibly in double quotes, a doubled quote
// inside quotes standing for one quote, so a comma inside quotes (a memory
// figure such as "12,345 K") stays in its field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk {

std::vector<std::string> tasklist_csv_fields(std::string_view line);

// True when the name holds a wildcard that tasklist's filter would expand
// ("*" or "?"): such a name could match any process.
bool has_tasklist_wildcard(std::string_view image_name);

}  // namespace lk
