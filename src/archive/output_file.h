// A new file written once from start to end: the extraction's temp files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "base/result.h"

namespace lk::archive {

class OutputFile {
 public:
  // Creates `path`, failing when anything exists there already, a link
  // included, so nothing is ever written through a link. An executable file
  // (an entry made on Unix with the owner's execute bit) can be run where the
  // system keeps that bit; elsewhere the flag changes nothing.
  static Result<OutputFile> create_new(const std::filesystem::path& path, bool executable = false);
  // The same, but none instead of an error when something exists at `path`.
  static Result<std::optional<OutputFile>> create_if_absent(const std::filesystem::path& path,
                                                            bool executable = false);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes without reporting; call close() to see errors

  Result<void> write(std::span<const std::uint8_t> bytes);
  // Makes what was written so far durable: it survives a crash or power loss.
  Result<void> flush_to_disk();
  Result<void> close();

 private:
  explicit OutputFile(int descriptor) : m_descriptor(descriptor) {}
  int m_descriptor = -1;
};

}  // namespace lk::archive
