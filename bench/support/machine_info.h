// The machine a benchmark ran on, printed with its figures: the processor's
// name, the cores the system offers, the load average over the last 1, 5
// and 15 minutes and the time (UTC). On a machine others load, a ratio
// reads differently from one on an idle machine.
#pragma once

#include <string>

namespace lk::bench {

// "machine: AMD EPYC, 15 cores, load average 3.10 2.85 2.40, 2027-01-05 05:40 UTC"
std::string machine_info();

// Prints machine_info() on a line of its own.
void print_machine_info();

}  // namespace lk::bench
