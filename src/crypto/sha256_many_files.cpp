#include "crypto/sha256_many_files.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cpu/cpu_features.h"
#include "crypto/sha256.h"
#include "crypto/sha256_blocks.h"

namespace lk::crypto {
namespace {

// One file after another, each through the whole buffer.
constexpr std::size_t kOneByOneBytes = 128 * 1024;

bool hash_one_by_one(FileHandOut& files, std::span<std::uint8_t> buffer, const std::atomic<bool>& cancel) {
  while (!cancel.load(std::memory_order_relaxed)) {
    std::optional<FileHandOut::OpenedFile> opened = files.next(0);
    if (!opened) return true;
    Result<std::optional<std::string>> digest = sha256_file_hex(opened->file, buffer, cancel);
    if (digest && !*digest) return false;
    if (digest) *opened->sha256 = std::move(**digest);
  }
  return false;
}

#ifdef LK_SHA256_BLOCKS

// Each lane reads its file in pieces small enough that all sixteen stay in
// the core's cache while they are hashed. Its part of the buffer also holds
// what the last piece left of a block and the padding.
constexpr std::size_t kLaneReadBytes = 16 * 1024;
constexpr std::size_t kPadRoomBytes = 2 * kSha256BlockBytes;
constexpr std::size_t kLaneBytes = kLaneReadBytes + kPadRoomBytes;
// Below this many lanes with blocks waiting (at the end of the files, or a
// thread's share of a few large ones) the SHA extensions on one message at
// a time are faster than the wide registers. The thread is then given no
// file until one of its own is done, so it finishes one file after another,
// each read in the large pieces of the one-by-one hashing through a part of
// the buffer of its own (small reads cost more in calls than they save).
constexpr std::size_t kSideBySideLanes = 8;
constexpr std::size_t kAloneBytes = kOneByOneBytes + kPadRoomBytes;
constexpr std::size_t kLanesBufferBytes = kSha256Lanes * kLaneBytes + kAloneBytes;

struct Lane {
  std::span<std::uint8_t> buffer;
  std::optional<FileHandOut::OpenedFile> opened;  // while a file is hashed in this lane
  std::uint64_t length = 0;                       // bytes read so far
  std::size_t filled = 0;                         // bytes in the buffer
  std::size_t hashed = 0;                         // of which whole blocks already hashed
  bool ended = false;                             // the padding follows the file's bytes

  std::size_t blocks_waiting() const { return (filled - hashed) / kSha256BlockBytes; }
  const std::uint8_t* waiting() const { return buffer.data() + hashed; }
};

// The message's end: 0x80, zeros, and the length in bits, to a whole block.
void pad(Lane& lane) {
  const std::uint64_t bits = lane.length * 8;
  std::uint8_t* at = lane.buffer.data() + lane.filled;
  *at++ = 0x80;
  ++lane.filled;
  const std::size_t zeros = (kSha256BlockBytes * 2 - 8 - lane.filled % kSha256BlockBytes) % kSha256BlockBytes;
  std::memset(at, 0, zeros);
  at += zeros;
  for (int shift = 56; shift >= 0; shift -= 8)
    *at++ = static_cast<std::uint8_t>(bits >> shift);
  lane.filled += zeros + 8;
  lane.ended = true;
}

// Keeps the part block left over and reads the next piece after it; at the
// end of the file, pads. False when the file cannot be read.
bool refill(Lane& lane) {
  const std::size_t left = lane.filled - lane.hashed;
  std::memmove(lane.buffer.data(), lane.waiting(), left);
  lane.filled = left;
  lane.hashed = 0;
  Result<std::size_t> got =
      lane.opened->file.read(lane.buffer.subspan(left, lane.buffer.size() - kPadRoomBytes));
  if (!got) return false;
  lane.filled += *got;
  lane.length += *got;
  if (*got == 0) pad(lane);
  return true;
}

std::string hex_of(const Sha256Words& words) {
  std::array<std::uint8_t, 32> digest{};
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t byte = 0; byte < 4; ++byte)
      digest[4 * i + byte] = static_cast<std::uint8_t>(words[i] >> (24 - 8 * byte));
  return to_hex(digest);
}

class LaneHasher {
 public:
  explicit LaneHasher(std::span<std::uint8_t> buffer)
      : m_alone(buffer.subspan(kSha256Lanes * kLaneBytes, kAloneBytes)) {
    for (std::size_t i = 0; i < kSha256Lanes; ++i)
      m_lanes[i].buffer = buffer.subspan(i * kLaneBytes, kLaneBytes);
  }

  bool run(FileHandOut& files, const std::atomic<bool>& cancel) {
    while (!cancel.load(std::memory_order_relaxed)) {
      for (std::size_t i = 0; i < kSha256Lanes; ++i)
        make_blocks_wait(i, files);
      std::array<std::size_t, kSha256Lanes> ready{};
      std::size_t count = 0;
      for (std::size_t i = 0; i < kSha256Lanes; ++i)
        if (m_lanes[i].blocks_waiting() > 0) ready[count++] = i;
      if (count == 0) return true;
      if (count >= kSideBySideLanes) {
        hash_side_by_side(std::span(ready).first(count));
      } else if (!finish_alone(ready[0], cancel)) {
        return false;
      }
    }
    return false;
  }

 private:
  // Until lane `i` has a whole block waiting: the next piece of its file,
  // its digest once the padding was hashed, the next file; left idle while
  // no file is given.
  void make_blocks_wait(std::size_t i, FileHandOut& files) {
    Lane& lane = m_lanes[i];
    while (lane.blocks_waiting() == 0) {
      if (!lane.opened) {
        if (!start(lane, i, files)) return;
      } else if (lane.ended) {
        *lane.opened->sha256 = hex_of(m_states.get(i));
        end_file(lane);
      } else if (!refill(lane)) {
        end_file(lane);
      }
    }
  }

  void end_file(Lane& lane) {
    lane.opened.reset();
    --m_open;
    m_held_back = false;
  }

  // The next file into lane `i`; false when none is given now. After none
  // for now, the hand-out is asked again only once a file of this thread is
  // done; after none with no file open, never again.
  bool start(Lane& lane, std::size_t i, FileHandOut& files) {
    if (m_no_more_files || m_held_back) return false;
    std::optional<FileHandOut::OpenedFile> opened = files.next(m_open);
    if (!opened) {
      if (m_open == 0) m_no_more_files = true;
      m_held_back = true;
      return false;
    }
    lane.opened.emplace(std::move(*opened));
    ++m_open;
    lane.length = lane.filled = lane.hashed = 0;
    lane.ended = false;
    m_states.set(i, kSha256Start);
    return true;
  }

  // As many blocks as every ready lane has, all at once; the idle lanes
  // hash a ready lane's blocks, and their states are not read.
  void hash_side_by_side(std::span<const std::size_t> ready) {
    std::size_t blocks = m_lanes[ready[0]].blocks_waiting();
    for (std::size_t i : ready)
      blocks = std::min(blocks, m_lanes[i].blocks_waiting());
    std::array<const std::uint8_t*, kSha256Lanes> data;
    data.fill(m_lanes[ready[0]].waiting());
    for (std::size_t i : ready)
      data[i] = m_lanes[i].waiting();
    sha256_blocks_x16(m_states, data, blocks);
    for (std::size_t i : ready)
      m_lanes[i].hashed += blocks * kSha256BlockBytes;
  }

  // Lane `i`'s file to its end (or to a failed read, which the next
  // make_blocks_wait ends) through m_alone; false when cancelled.
  bool finish_alone(std::size_t i, const std::atomic<bool>& cancel) {
    Lane& lane = m_lanes[i];
    hash_alone(i);
    const std::span<std::uint8_t> own = lane.buffer;
    const std::size_t left = lane.filled - lane.hashed;
    std::memcpy(m_alone.data(), lane.waiting(), left);
    lane.buffer = m_alone;
    lane.filled = left;
    lane.hashed = 0;
    bool read = true;
    while (read && !lane.ended && !cancel.load(std::memory_order_relaxed)) {
      read = refill(lane);
      hash_alone(i);
    }
    const bool cancelled = read && !lane.ended;
    lane.buffer = own;
    lane.filled = lane.hashed = 0;
    if (!read) end_file(lane);
    return !cancelled;
  }

  void hash_alone(std::size_t i) {
    Lane& lane = m_lanes[i];
    Sha256Words state = m_states.get(i);
    const std::size_t blocks = lane.blocks_waiting();
    sha256_blocks_one(state, lane.waiting(), blocks);
    m_states.set(i, state);
    lane.hashed += blocks * kSha256BlockBytes;
  }

  Sha256LaneStates m_states{};
  std::array<Lane, kSha256Lanes> m_lanes;
  std::span<std::uint8_t> m_alone;  // the buffer of the file finished alone
  std::size_t m_open = 0;           // lanes with a file
  bool m_held_back = false;         // none given now, until a file of this thread is done
  bool m_no_more_files = false;
};

#endif

}  // namespace

std::size_t sha256_many_files_buffer_bytes() {
#ifdef LK_SHA256_BLOCKS
  if (cpu::cpu_features().sha256_lanes()) return kLanesBufferBytes;
#endif
  return kOneByOneBytes;
}

bool sha256_many_files_hex(FileHandOut& files, std::span<std::uint8_t> buffer,
                           const std::atomic<bool>& cancel) {
#ifdef LK_SHA256_BLOCKS
  if (cpu::cpu_features().sha256_lanes() && buffer.size() >= kLanesBufferBytes)
    return LaneHasher(buffer).run(files, cancel);
#endif
  return hash_one_by_one(files, buffer, cancel);
}

}  // namespace lk::crypto
