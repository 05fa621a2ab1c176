/*
 * Builds the invalid-argument error in one ordinary function, which the instantiations of
 * command_arg share.
 */
#include "records/json_form.h"

namespace lk::records {

Error invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return Error("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
               "`: " + std::string(reason));
}

}  // namespace lk::records
