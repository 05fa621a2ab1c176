/*
 * Gives each handle exactly one owner: a move leaves -1 in the source, so its destructor closes
 * nothing.
 */
#include "crypto/file_reader.h"

#include <utility>

namespace lk::crypto {

FileReader::FileReader(FileReader&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    // The handle held until now would leak if it were overwritten.
    close();
    m_handle = std::exchange(other.m_handle, -1);
  }
  return *this;
}

FileReader::~FileReader() {
  close();
}

}  // namespace lk::crypto
