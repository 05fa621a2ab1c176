// The launcher process's own command-line arguments, program path first,
// recorded once by main() before anything else runs. The debug switch
// "--lk-debug" is read from here, never from forwarded arguments.
#pragma once

#include <string>
#include <vector>

namespace lk {

void record_process_arguments(std::vector<std::string> args);
std::vector<std::string> process_arguments();

}  // namespace lk
